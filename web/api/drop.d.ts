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
 * own HTML drag and drop gets them.
 */
export function onFileDrop(handlers: {
  onEnter?: (event: DragEnter) => void;
  onOver?: (event: DragOver) => void;
  onDrop?: (event: DragDrop) => void;
  onLeave?: () => void;
}): Promise<() => void>;
