// The page's way into the ZORVA Workspace desktop shell.
//
//   import { invoke, listen, isDesktop } from './zorva.js';
//   const entries = await invoke('read_dir', { path: '/home/me' });
//   const stop = await listen('fs-change', (event) => console.log(event.payload));
//
// Outside the desktop application (a plain browser) isDesktop() is false and
// invoke/listen reject.

const hookKey = Symbol.for('zorva.ipc');

function hook() {
  const found = window[hookKey];
  if (!found) throw new Error('not running inside the ZORVA Workspace desktop application');
  return found;
}

/** True when the page runs inside the desktop application. */
export function isDesktop() {
  return window.__ZORVA_DESKTOP__ === true;
}

/**
 * Why this document replaced one whose web process ended: "crashed",
 * "exceeded-memory" or "ended" (the shell reloads the page in place when that
 * happens), or null for an ordinary load. Set before the page's own scripts
 * run, in that one document only.
 */
export function recoveredFrom() {
  return window.__ZORVA_RECOVERED_FROM__ ?? null;
}

/**
 * Calls a native command. Resolves with the decoded success value (array,
 * string, null, or an ArrayBuffer for raw byte answers); rejects with the
 * failure value, for the program's own commands always a string.
 * `options.headers` adds request headers (for commands that read them).
 * With `options.bytes`, an answer of bytes (read_file's too) resolves as a
 * Uint8Array over the bytes as they came, never an Array of numbers. In
 * `args`, a Uint8Array or ArrayBuffer member of a program's own command goes
 * as raw bytes and means what an Array of its numbers would.
 */
export function invoke(command, args = {}, options = {}) {
  // Not an async function: it would add turns of the event loop between the
  // answer and the caller.
  try {
    return hook().invoke(command, args, options);
  } catch (error) {
    return Promise.reject(error);
  }
}

/**
 * Calls `handler({event, id, payload})` for every `event` emitted to this page.
 * Resolves, once the shell has registered the listener, with a function that
 * stops listening. `registration` is for the service modules beside this one
 * whose events a service of their own registers (see app.js).
 */
export async function listen(event, handler, registration = undefined) {
  return hook().listen(event, handler, registration ?? null);
}
