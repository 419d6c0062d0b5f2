// The program's own file commands: any path the application's own page
// names, with no scope (the workspace page is the application; a page of
// another origin, or a frame of one, may call none of them). For files the
// user handed over to any page, use fs.js, which admits only those.
//
//   import { readDir, watchDirectory } from './workspace.js';
//   const entries = await readDir(folder);  // FileEntry[]
//   const stop = await watchDirectory(folder, ({ kind, paths }) => refresh(paths));

import { invoke, listen } from './zorva.js';

export const readDir = (path) => invoke('read_dir', { path });
// The bytes go as they are both ways, never as an Array of numbers.
export const readFile = (path) => invoke('read_file', { path }, { bytes: true });
export const writeFile = (path, bytes) =>
  invoke('write_file', { path, content: bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes) });
export const deletePath = (path) => invoke('delete_path', { path });
export const renamePath = (from, to) => invoke('rename_path', { from, to });
export const createDirectory = (path) => invoke('create_directory', { path });
export const getFileUrl = (path) => invoke('get_file_url', { path });

// The page's watches (their folders stay watched after a handler stops), and
// the one fs-change listener that hands each change to the handlers whose
// folder holds it.
const watches = new Set();
const folders = new Set();
let listening = null;

// A folder as written may end in "/" or "/." ("a/b/", "a/b/."): the same folder.
const holds = (folder, changed) => {
  const root = folder.replace(/(\/\.?)+$/, '') || '/';
  return changed === root || changed.startsWith(root === '/' ? '/' : root + '/');
};

function deliver(change) {
  const all = [...watches];
  const held = (folder) => change.paths.some((p) => holds(folder, p));
  // Changes carry real paths: a folder watched through a link holds none of
  // them as written, so a change that no watched folder holds goes to all.
  const known = change.paths.length > 0 && [...folders].some(held);
  for (const watch of known ? all.filter((w) => held(w.path)) : all) watch.handler(change);
}

/**
 * Watches `path` and everything below it: `handler` gets each change there
 * ({kind, paths}), and every "Other" change without paths, which says changes
 * were missed (read the folder again). Resolves, once the watch runs, with a
 * function that stops calling `handler`; the watch itself lasts as long as
 * the page.
 */
export async function watchDirectory(path, handler) {
  listening ??= listen('fs-change', ({ payload }) => deliver(payload)).catch((error) => {
    listening = null;  // the next watch tries again
    throw error;
  });
  await listening;
  const entry = { path, handler };
  await invoke('watch_directory', { path });
  folders.add(path);
  watches.add(entry);
  return () => watches.delete(entry);
}
