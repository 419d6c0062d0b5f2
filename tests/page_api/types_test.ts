// What the page API's types promise a page, checked by the compiler with the
// demo (web/tsconfig.json): each line compiles only if the types say so.
import { open } from '../../web/api/dialog.js';
import { readFile, watchDirectory } from '../../web/api/workspace.js';
import { invoke } from '../../web/api/zorva.js';
import type { Event, PageEvent } from '../../web/api/zorva.js';

declare const many: boolean;

export const one: Promise<string | null> = open({ directory: true });
export const list: Promise<string[] | null> = open({ multiple: true });
export const either: Promise<string | string[] | null> = open({ multiple: many });
// @ts-expect-error with `multiple` unknown the answer may be a list
export const notOnlyOne: Promise<string | null> = open({ multiple: many });

export const stop: Promise<() => void> = watchDirectory('/folder', ({ kind, paths }) => console.log(kind, paths.length));

// The old name still compiles and is the same type.
export const same = (event: Event<number>): PageEvent<number> => event;

// File content goes as an Array of numbers, a Uint8Array or an ArrayBuffer;
// readFile answers a Uint8Array.
export const wroteArray: Promise<null> = invoke('write_file', { path: '/f', content: [1, 2] });
export const wroteBytes: Promise<null> = invoke('write_file', { path: '/f', content: new Uint8Array(2) });
export const wroteBuffer: Promise<null> = invoke('write_file', { path: '/f', content: new ArrayBuffer(2) });
export const read: Promise<Uint8Array> = readFile('/f');
export const readRaw: Promise<Uint8Array> = invoke<Uint8Array>('read_file', { path: '/f' }, { bytes: true });
