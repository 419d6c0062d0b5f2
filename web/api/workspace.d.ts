import type { FileEntry, FsChangeEvent } from './zorva.js';
export type { FileEntry, FsChangeEvent } from './zorva.js';

/** The folder's visible entries, in the folder's order. */
export function readDir(path: string): Promise<FileEntry[]>;
/**
 * Regular files only: a FIFO, socket or device fails with "not a regular
 * file". The bytes arrive as they are, never as an Array of numbers.
 */
export function readFile(path: string): Promise<Uint8Array>;
/**
 * Saves the whole file: the old content or the new, never a mix. A
 * Uint8Array or ArrayBuffer goes as raw bytes; an Array is taken as a
 * Uint8Array would take it (each number modulo 256).
 */
export function writeFile(path: string, bytes: Uint8Array | ArrayBuffer | number[]): Promise<null>;
export function deletePath(path: string): Promise<null>;
export function renamePath(from: string, to: string): Promise<null>;
export function createDirectory(path: string): Promise<null>;
/** A `file://` URL of the path, percent-encoded as a URL serializer writes it. */
export function getFileUrl(path: string): Promise<string>;

/**
 * Watches `path` and everything below it: `handler` gets each change there
 * ({kind, paths}; paths are real, links resolved) and every "Other" change
 * without paths, which says changes were missed (read the folder again). A
 * change that none of the page's watches holds by its path as written (a
 * folder watched through a link) goes to all of them. Resolves, once the
 * watch runs, with a function that stops calling `handler`; the watch itself
 * lasts as long as the page (a reload ends it). Fails as `watch_directory`
 * does (a missing folder, too many watches).
 *
 *   const stop = await watchDirectory(folder, ({ kind, paths }) => refresh(paths));
 */
export function watchDirectory(path: string, handler: (change: FsChangeEvent) => void): Promise<() => void>;
