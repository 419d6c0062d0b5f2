// Images for menu and tray icons, held by the shell for this page.
//
//   import { Image } from './image.js';
//   const icon = await Image.fromBytes(await (await fetch('icon.png')).arrayBuffer());
//   const { width, height } = await icon.size();
//   await icon.close();

import { invoke } from './zorva.js';

const byteList = (data) => Array.from(data instanceof ArrayBuffer ? new Uint8Array(data) : data);

export class Image {
  constructor(rid) { this.rid = rid; }
  /** From RGBA pixels, rows from the top: width * height * 4 bytes. */
  static async new(rgba, width, height) {
    return new Image(await invoke('plugin:image|new', { rgba: byteList(rgba), width, height }));
  }
  /** From an encoded image (PNG, JPEG, ICO, SVG, …). */
  static async fromBytes(bytes) {
    return new Image(await invoke('plugin:image|from_bytes', { bytes: byteList(bytes) }));
  }
  /** From a file the user chose or dropped (the file-system service's scope applies). */
  static async fromPath(path) {
    return new Image(await invoke('plugin:image|from_path', { path }));
  }
  /** The pixels as RGBA bytes. */
  async rgba() { return new Uint8Array(await invoke('plugin:image|rgba', { rid: this.rid })); }
  size() { return invoke('plugin:image|size', { rid: this.rid }); }
  close() { return invoke('plugin:resources|close', { rid: this.rid }); }
}
