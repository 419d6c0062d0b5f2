// Named events between the page and the shell (the core event service).
//
//   import { listen, once, emit } from './event.js';
//   const stop = await listen('saved', ({ payload }) => console.log(payload));
//   await emit('saved', { path: '/tmp/a.txt' });

import { invoke, listen as listenTo } from './zorva.js';

/** Calls `handler` for every `event` emitted to this page; resolves with a function that stops. */
export function listen(event, handler) {
  return listenTo(event, handler);
}

/** Like listen, for the next `event` only. */
export async function once(event, handler) {
  const stop = await listenTo(event, (received) => {
    stop();
    handler(received);
  });
  return stop;
}

/** Emits `event` with `payload` (any JSON value) to every page that listens. */
export function emit(event, payload) {
  return invoke('plugin:event|emit', { event, payload });
}

/** Emits `event` to the pages of one window only. */
export function emitTo(target, event, payload) {
  return invoke('plugin:event|emit_to', { target, event, payload });
}
