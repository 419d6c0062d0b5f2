import type { PageEvent } from './zorva.js';

/**
 * Calls `handler` for every `event` emitted to this page. Event names hold
 * only letters, digits, `-`, `/`, `:` and `_`. Resolves with a function that
 * stops listening. Events reach the window's top frame only: in a frame this
 * fails with "events reach only the top frame of a window".
 */
export function listen<T = unknown>(event: string, handler: (event: PageEvent<T>) => void): Promise<() => void>;
/** Like listen, for the next `event` only. */
export function once<T = unknown>(event: string, handler: (event: PageEvent<T>) => void): Promise<() => void>;
/** Emits `event` with `payload` (any JSON value) to every page that listens. */
export function emit(event: string, payload?: unknown): Promise<null>;
/** Emits `event` to the pages of the window labelled `target` only. */
export function emitTo(target: string, event: string, payload?: unknown): Promise<null>;
