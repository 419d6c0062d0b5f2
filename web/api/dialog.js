// Native dialogs. Each resolves when the user closes the dialog; dialogs
// asked for while one is open are shown one after the other.
//
//   import { open, message } from './dialog.js';
//   const folder = await open({ directory: true, recursive: true });   // null when cancelled
//   if (folder) await message(`Opened ${folder}`, { title: 'Workspace' });

import { invoke } from './zorva.js';

const texts = (options, keys) => Object.fromEntries(keys.filter((k) => options[k] !== undefined).map((k) => [k, options[k]]));

/** A message with buttons; resolves with the pressed button ("Ok", "Cancel", "Yes", "No" or a custom label). */
export function message(text, options = {}) {
  return invoke('plugin:dialog|message', { message: String(text), ...texts(options, ['title', 'kind', 'okButtonLabel', 'buttons']) });
}

/** Yes / No; resolves with true for Yes. */
export function ask(text, options = {}) {
  return invoke('plugin:dialog|ask', { message: String(text), ...texts(options, ['title', 'kind', 'yesButtonLabel', 'noButtonLabel']) });
}

/** OK / Cancel; resolves with true for OK. */
export function confirm(text, options = {}) {
  return invoke('plugin:dialog|confirm', { message: String(text), ...texts(options, ['title', 'kind', 'okButtonLabel', 'cancelButtonLabel']) });
}

/** Files or folders to open; null when cancelled, a path, or a list of paths with `multiple`. */
export function open(options = {}) {
  return invoke('plugin:dialog|open', { options });
}

/** Where to save; null when cancelled, else the path. */
export function save(options = {}) {
  return invoke('plugin:dialog|save', { options });
}
