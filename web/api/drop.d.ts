/** In the page's coordinates (CSS pixels from the top-left of the view). */
export interface DropPosition { x: number; y: number; }
export interface DragEnter {
  /** Absolute paths, when the source has offered them yet (else empty). */
  paths: string[];
  position: DropPosition;
}
export interface DragOver { position: DropPosition; }
export interface DragDrop { paths: string[]; position: DropPosition; }

/**
 * The events "drag-enter", "drag-over", "drag-drop" and "drag-leave" (payload
 * null) of files dragged onto the window. Dropped files and folders (folders
 * with everything below them) become usable by the file-system service. With
 * the window's dragDropEnabled false the shell takes no drops and the page's
 * own HTML drag and drop gets them from the engine.
 *
 * A page of the app's own origin also hears of the drag through its own HTML
 * drag and drop, as in a browser, whether it listens here or not. `dragenter`,
 * `dragover` and `dragleave` go to the element under the pointer (in the
 * window's top document; over a frame, to its iframe element), with
 * `dataTransfer.types` ["Files"] and no files yet. `drop` goes to that element
 * only when its last `dragover` was cancelled (preventDefault) and left a
 * dropEffect other than "none"; else it gets a `dragleave`. The drop's
 * `dataTransfer.files` (and `items`, each of kind "file") hold a File for each
 * dropped file, in drop order, with its name, size, type (by its name; "" when
 * the name tells none), lastModified and content; a folder is a File with no
 * content and type "". The Files of one drop hold at most 64 MiB of content
 * and are at most 1024: a file that would pass that is left out and the
 * others still come, as is a file that can no longer be read; "drag-drop"
 * always names every path. The drop comes once the contents are read. These
 * events are not trusted (isTrusted false), and while such a drag lasts the
 * engine's own events of it (without files) do not reach the page. A page of
 * another origin gets none of this.
 */
export function onFileDrop(handlers: {
  onEnter?: (event: DragEnter) => void;
  onOver?: (event: DragOver) => void;
  onDrop?: (event: DragDrop) => void;
  onLeave?: () => void;
}): Promise<() => void>;

/** What the drop site did with the files of a drag out of the window. */
export type DragOutcome = 'copied' | 'moved' | 'cancelled';
/**
 * Drags files out of the window to another program (a file manager, an
 * editor), offered as a file list and as text/uri-list. Call it while the
 * user holds a pointer button down over the window: from `pointerdown`, or
 * better from `pointermove` once the pointer has gone a few pixels with a
 * button held (started at the press, a plain click becomes a drag that drops
 * where it began). At any other time, a timer or a click that has ended, it
 * fails with "a drag starts only while the user holds a pointer button down
 * over the window, one drag for each press"; each press starts at most one
 * drag.
 *
 * Every path must be absolute, exist, and be in what the file-system service
 * may use (chosen or dropped by the user): one that is not fails with
 * "forbidden path: <path>", one that is missing with the file-system
 * service's "failed to get metadata of path: …", and nothing is dragged. At
 * most 256 paths go in one drag. Links are resolved: the drop site gets the
 * files they name. With `allowMove` the drop site may move the files rather
 * than copy them (a file manager does when the user holds Shift).
 *
 * Resolves when the drag ends: 'copied' or 'moved' when the drop site is done
 * with the files, 'cancelled' when they were let go where nothing takes them
 * (or nothing takes them as offered) or the window closed.
 */
export function startDrag(drag: { paths: string[]; allowMove?: boolean }): Promise<DragOutcome>;
