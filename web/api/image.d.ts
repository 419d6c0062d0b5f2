/**
 * An image held by the shell for this page, until close() or the page goes
 * away. Images over 64 megapixels are refused ("image too large: W x H
 * pixels"); data no decoder knows fails with "invalid image data: …".
 */
export declare class Image {
  readonly rid: number;
  /** From RGBA pixels, rows from the top: exactly width * height * 4 bytes. */
  static new(rgba: ArrayLike<number> | ArrayBuffer, width: number, height: number): Promise<Image>;
  /** From an encoded image: PNG, JPEG, ICO, SVG and the other formats gdk-pixbuf knows. */
  static fromBytes(bytes: ArrayLike<number> | ArrayBuffer): Promise<Image>;
  /**
   * From a file the user chose or dropped; any other path fails with
   * "forbidden path: <path>", as in the file-system service.
   */
  static fromPath(path: string): Promise<Image>;
  rgba(): Promise<Uint8Array>;
  size(): Promise<{ width: number; height: number }>;
  close(): Promise<null>;
}
