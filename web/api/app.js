// The application: its identity, the shell it runs on, and the system theme.
//
//   import { getName, getVersion, onThemeChanged } from './app.js';
//   document.title = `${await getName()} ${await getVersion()}`;
//   const stop = await onThemeChanged((theme) => document.body.dataset.theme = theme);

import { invoke, listen } from './zorva.js';

export const getName = () => invoke('plugin:app|name');
export const getVersion = () => invoke('plugin:app|version');
export const getIdentifier = () => invoke('plugin:app|identifier');
export const getShellVersion = () => invoke('plugin:app|shell_version');
export const getBundleType = () => invoke('plugin:app|bundle_type');

/** Calls `handler('light' | 'dark')` whenever the system's preference changes. */
export function onThemeChanged(handler) {
  return listen('zorva://theme-changed', ({ payload }) => handler(payload), {
    register: 'plugin:app|register_listener',
    remove: 'plugin:app|remove_listener',
    args: { event: 'theme-changed' },
  });
}
