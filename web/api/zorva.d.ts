/** One visible entry of a listed directory (`read_dir`). */
export interface FileEntry {
  name: string;
  path: string;
  is_dir: boolean;
  size: number;
  extension: string;
}

/** Payload of the `fs-change` event. */
export interface FsChangeEvent {
  kind: string;
  paths: string[];
}

/** What a listener gets: the event's name, the listener's id and the payload. */
export interface PageEvent<T> {
  event: string;
  id: number;
  payload: T;
}
/** @deprecated Use PageEvent: this name hides the DOM's own Event type in a module that imports it. */
export type Event<T> = PageEvent<T>;

export interface Commands {
  read_dir: { args: { path: string }; result: FileEntry[] };
  /** Regular files only: a FIFO, socket or device fails with "not a regular file". */
  read_file: { args: { path: string }; result: number[] };
  /** The content goes as raw bytes whichever form it has; an Array must hold only integers 0..255. */
  write_file: { args: { path: string; content: number[] | Uint8Array | ArrayBuffer }; result: null };
  delete_path: { args: { path: string }; result: null };
  rename_path: { args: { from: string; to: string }; result: null };
  create_directory: { args: { path: string }; result: null };
  get_file_url: { args: { path: string }; result: string };
  /**
   * Watches a folder and everything below it; changes arrive as `fs-change`.
   * The watch lasts as long as this page: a reload or a navigation ends it.
   * When the folder itself is renamed or removed, that change is reported
   * once and the watch ends.
   */
  watch_directory: { args: { path: string }; result: null };
}

export function isDesktop(): boolean;

/**
 * Why this document replaced one whose web process ended, or null for an
 * ordinary load. What that document held in memory is lost: unsaved edits,
 * its watches, handles, listeners and the calls it was waiting for. What it
 * stored stays (local and session storage, IndexedDB), and so do the files
 * and folders the user chose or dropped: keep a copy of unsaved work in
 * session storage to offer it back.
 */
export function recoveredFrom(): 'crashed' | 'exceeded-memory' | 'ended' | null;

export function invoke<K extends keyof Commands>(command: K, args: Commands[K]['args']): Promise<Commands[K]['result']>;
export function invoke<T = unknown>(command: string, args?: Record<string, unknown> | ArrayBuffer | ArrayBufferView,
  options?: { headers?: Record<string, string>; bytes?: boolean }): Promise<T>;

export function listen(event: 'fs-change', handler: (event: PageEvent<FsChangeEvent>) => void): Promise<() => void>;
/**
 * `registration` is for the service modules (app.js): the commands that
 * register and remove a listener for an event their service emits itself.
 */
export function listen<T = unknown>(event: string, handler: (event: PageEvent<T>) => void,
  registration?: { register: string; remove: string; args: Record<string, unknown> }): Promise<() => void>;

declare global {
  interface Window {
    __ZORVA_DESKTOP__?: true;
    __ZORVA_NATIVE__?: true;
    __ZORVA_PLATFORM__?: string;
    __ZORVA_RECOVERED_FROM__?: 'crashed' | 'exceeded-memory' | 'ended';
  }
}
