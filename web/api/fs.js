// The file system, within what the user chose in a dialog or dropped onto
// the window; any other path fails with "forbidden path: <path>". (The
// program's own commands, in workspace.js, reach any path the application's
// own page names, and watch folders.)
//
//   import { readTextFile, writeTextFile, readDir } from './fs.js';
//   const text = await readTextFile(folder + '/notes.md');
//   for await (const line of readTextFileLines(folder + '/log.txt')) ...

import { invoke } from './zorva.js';
export { BaseDirectory } from './path.js';

const call = (command, args) => invoke(`plugin:fs|${command}`, args);
const withBase = (options) => (options && options.baseDir !== undefined ? { baseDir: options.baseDir } : {});

export const exists = (path, options) => call('exists', { path, options: withBase(options) });
export const stat = (path, options) => call('stat', { path, options: withBase(options) });
/** `{ metadata: true }` adds each entry's own status, read in the same call. */
export const readDir = (path, options) =>
  call('read_dir', { path, options: { ...withBase(options), ...(options && options.metadata ? { metadata: true } : {}) } });
export const mkdir = (path, options = {}) => call('mkdir', { path, options });
export const remove = (path, options = {}) => call('remove', { path, options });
export const rename = (oldPath, newPath, options = {}) => call('rename', { oldPath, newPath, options });

/** The file's bytes. */
export async function readFile(path, options) {
  return new Uint8Array(await call('read_file', { path, options: withBase(options) }));
}

/** The file's text, decoded as UTF-8. */
export async function readTextFile(path, options) {
  return new TextDecoder().decode(await call('read_text_file', { path, options: withBase(options) }));
}

/**
 * The file's lines (without their line ends), read one call each; the file
 * is released at the end, and when the loop stops early.
 */
export async function* readTextFileLines(path, options) {
  const rid = await call('read_text_file_lines', { path, options: withBase(options) });
  const decoder = new TextDecoder();
  let done = false;
  try {
    for (;;) {
      const bytes = new Uint8Array(await call('read_text_file_lines_next', { rid }));
      if (bytes[bytes.length - 1] === 1) {
        done = true;  // the shell has released it
        return;
      }
      yield decoder.decode(bytes.subarray(0, bytes.length - 1));
    }
  } finally {
    if (!done) await invoke('plugin:resources|close', { rid }).catch(() => {});
  }
}

/** Writes the whole file (bytes as the raw body; path and options as headers). */
export function writeFile(path, data, options = {}) {
  const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
  return invoke('plugin:fs|write_file', bytes, {
    headers: { path: encodeURIComponent(path), options: JSON.stringify(options) },
  });
}

export function writeTextFile(path, text, options = {}) {
  return writeFile(path, new TextEncoder().encode(text), options);
}

/** An open file: write(bytes) answers the number written; close() releases it. */
export async function open(path, options = {}) {
  const rid = await call('open', { path, options });
  return {
    rid,
    write: (data) => call('write', { rid, data: Array.from(data instanceof Uint8Array ? data : new Uint8Array(data)) }),
    close: () => invoke('plugin:resources|close', { rid }),
  };
}

// What the user chose or dropped is kept for the next starts (at most 64
// paths, newest first) and admitted again while the same path still names the
// same folder or file; `forget` takes one back, now and for the next starts.
export const remembered = () => call('remembered', {});
export const forget = (path) => call('forget', { path });
export const forgetAll = () => call('forget_all', {});
