import type { BaseDirectory } from './path.js';
export { BaseDirectory } from './path.js';

/**
 * Every path may be a path or a file URL (file:///… or file://localhost/…);
 * a ".." component fails as an invalid argument ("cannot traverse directory,
 * rewrite the path without the use of `../`"). With `baseDir` the path is
 * taken inside that folder. A path outside what the user chose or dropped
 * fails with "forbidden path: <path>". Failures of the system read
 * "<action> path: <path> with error: <system text>".
 */
export interface BaseOptions { baseDir?: BaseDirectory; }

/** Following links. Times are milliseconds since the epoch; birthtime is null where the file system keeps none. */
export interface FileInfo {
  isFile: boolean; isDirectory: boolean; isSymlink: boolean; size: number;
  mtime: number; atime: number; birthtime: number | null; readonly: boolean;
  /** Always null here (a Windows notion); spelled so on the wire. */
  fileAttribues: null;
  dev: number; ino: number; mode: number; nlink: number; uid: number; gid: number; rdev: number;
  blksize: number; blocks: number;
}
/** A link is reported as a link, not as what it points to. */
export interface DirEntry { name: string; isDirectory: boolean; isFile: boolean; isSymlink: boolean; }
/** An entry's own status (a link's own, not its target's), as `stat` tells it. */
export interface EntryMetadata { size: number; mtime: number; atime: number; birthtime: number | null; readonly: boolean; }
/**
 * With `metadata: true`, each entry comes with its metadata, read in the same
 * call: null for a hidden name below a folder chosen with everything in it
 * (which the scope does not admit) or an entry that went meanwhile.
 */
export interface DirEntryWithMetadata extends DirEntry { metadata: EntryMetadata | null; }

export function exists(path: string, options?: BaseOptions): Promise<boolean>;
export function stat(path: string, options?: BaseOptions): Promise<FileInfo>;
export function readDir(path: string, options: BaseOptions & { metadata: true }): Promise<DirEntryWithMetadata[]>;
export function readDir(path: string, options?: BaseOptions & { metadata?: boolean }): Promise<DirEntry[]>;
export function readFile(path: string, options?: BaseOptions): Promise<Uint8Array>;
export function readTextFile(path: string, options?: BaseOptions): Promise<string>;
/** One call per line; the file is released at the end or when the loop stops early. */
export function readTextFileLines(path: string, options?: BaseOptions): AsyncGenerator<string, void, void>;

export interface WriteFileOptions extends BaseOptions {
  /** Add to the end instead of replacing the contents. */
  append?: boolean;
  /** Create the file when missing (default true). */
  create?: boolean;
  /** Fail when the file exists. */
  createNew?: boolean;
  /** Permission bits of a new file (default 0o666, less the umask). */
  mode?: number;
}
export function writeFile(path: string, data: Uint8Array | ArrayBuffer | number[], options?: WriteFileOptions): Promise<null>;
export function writeTextFile(path: string, text: string, options?: WriteFileOptions): Promise<null>;

export interface OpenOptions extends BaseOptions {
  read?: boolean; write?: boolean; append?: boolean; truncate?: boolean; create?: boolean; createNew?: boolean;
  mode?: number;
  /** Extra open(2) flags. */
  customFlags?: number;
}
export interface FileHandle {
  rid: number;
  /** The number of bytes written. */
  write(data: Uint8Array | number[]): Promise<number>;
  close(): Promise<null>;
}
/** Without read, write or append, the file is opened for reading. */
export function open(path: string, options?: OpenOptions): Promise<FileHandle>;

export function mkdir(path: string, options?: BaseOptions & { recursive?: boolean; mode?: number }): Promise<null>;
export function remove(path: string, options?: BaseOptions & { recursive?: boolean }): Promise<null>;
/** Both paths must be inside the scope; the old path's refusal is reported first. */
export function rename(oldPath: string, newPath: string,
  options?: { oldPathBaseDir?: BaseDirectory; newPathBaseDir?: BaseDirectory }): Promise<null>;

/** A path the user chose or dropped, kept for the next starts. */
export interface RememberedPath {
  path: string;
  isDirectory: boolean;
  /** A folder chosen with everything below it, not only its entries. */
  recursive: boolean;
}
/**
 * What the user chose or dropped, newest first (at most 64): admitted again at
 * the next start while the same path still names the same folder or file (one
 * replaced, or swapped for a link, is forgotten). The app's own pages only.
 */
export function remembered(): Promise<RememberedPath[]>;
/** Takes a remembered path back: refused from now on, until chosen again. Whether it was remembered. */
export function forget(path: string): Promise<boolean>;
export function forgetAll(): Promise<null>;
