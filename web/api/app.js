// The application: its identity, the shell it runs on, the system theme,
// and what the user opened it with (files, folders, zorva-workspace: URLs).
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

/**
 * Takes what launches of the app asked it to open and the page has not taken
 * yet: the files and folders named on the command line or by "Open With"
 * (they join the file scope, as a drop does) and zorva-workspace: URLs.
 */
export const launchRequests = () => invoke('plugin:app|launch_requests');

/**
 * Calls `handler(requests)` with what the app was started with, and again
 * whenever a later launch hands the running app more.
 */
export async function onLaunchRequests(handler) {
  const take = async () => {
    const requests = await launchRequests();
    if (requests.length) handler(requests);
  };
  const stop = await listen('zorva://launch-requested', () => take(), {
    register: 'plugin:app|register_listener',
    remove: 'plugin:app|remove_listener',
    args: { event: 'launch-requested' },
  });
  await take();
  return stop;
}
