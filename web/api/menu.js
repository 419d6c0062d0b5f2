// Native menus: a context menu, or the window's menu bar. Items are handles
// held by the shell for this page; activating one sends "zorva://menu-event"
// with its id (and `checked` for a check item) to the handler given.
//
//   import { Menu, MenuItem, onMenuEvent } from './menu.js';
//   const open = await MenuItem.new({ id: 'open', text: 'Open', accelerator: 'CmdOrCtrl+O' });
//   const menu = await Menu.new({ items: [open] });
//   await onMenuEvent(({ id }) => ...);
//   await menu.popup();

import { invoke, listen } from './zorva.js';

const call = (command, args) => invoke(`plugin:menu|${command}`, args);

class MenuNode {
  constructor({ rid, id, kind }) { Object.assign(this, { rid, id, kind }); }
  static async create(kind, options = {}) {
    const items = options.items ? options.items.map((item) => item.rid) : undefined;
    const { icon, ...rest } = options;
    return new this(await call('new', {
      kind, options: { ...rest, ...(items ? { items } : {}), ...(icon ? { icon: icon.rid } : {}) },
    }));
  }
  text() { return call('text', { rid: this.rid }); }
  setText(text) { return call('set_text', { rid: this.rid, text }); }
  isEnabled() { return call('is_enabled', { rid: this.rid }); }
  setEnabled(enabled) { return call('set_enabled', { rid: this.rid, enabled }); }
  setAccelerator(accelerator) { return call('set_accelerator', { rid: this.rid, accelerator }); }
  close() { return invoke('plugin:resources|close', { rid: this.rid }); }
}

class Container extends MenuNode {
  append(...items) { return call('append', { rid: this.rid, items: items.map((i) => i.rid) }); }
  prepend(...items) { return call('prepend', { rid: this.rid, items: items.map((i) => i.rid) }); }
  insert(position, ...items) { return call('insert', { rid: this.rid, items: items.map((i) => i.rid), position }); }
  remove(item) { return call('remove', { rid: this.rid, item: item.rid }); }
  removeAt(position) { return call('remove_at', { rid: this.rid, position }); }
  items() { return call('items', { rid: this.rid }); }
  get(id) { return call('get', { rid: this.rid, id }); }
}

export class Menu extends Container {
  static new(options) { return Menu.create('Menu', options); }
  /** The standard menu bar: File, Edit, View, Window, Help. */
  static async default() { return new Menu(await call('create_default', {})); }
  /** A context menu at the pointer, or at `at` ({x, y} in the page's pixels). */
  popup(at) { return call('popup', at ? { rid: this.rid, at } : { rid: this.rid }); }
  setAsWindowMenu() { return call('set_as_window_menu', { rid: this.rid }); }
  setAsAppMenu() { return call('set_as_app_menu', { rid: this.rid }); }
}
export class Submenu extends Container {
  static new(options) { return Submenu.create('Submenu', options); }
  /** macOS: the application's Help menu. Nothing to do elsewhere. */
  setAsHelpMenuForNSApp() { return call('set_as_help_menu_for_nsapp', { rid: this.rid }); }
  /** macOS: the menu that lists the application's windows. Nothing to do elsewhere. */
  setAsWindowsMenuForNSApp() { return call('set_as_windows_menu_for_nsapp', { rid: this.rid }); }
}
export class MenuItem extends MenuNode {
  static new(options) { return MenuItem.create('MenuItem', options); }
}
export class CheckMenuItem extends MenuNode {
  static new(options) { return CheckMenuItem.create('Check', options); }
  isChecked() { return call('is_checked', { rid: this.rid }); }
  setChecked(checked) { return call('set_checked', { rid: this.rid, checked }); }
}
export class IconMenuItem extends MenuNode {
  /** `options.icon` is an Image (see image.js), shown beside the text. */
  static new(options) { return IconMenuItem.create('Icon', options); }
  setIcon(icon) { return call('set_icon', { rid: this.rid, icon: icon ? icon.rid : null }); }
}
export class PredefinedMenuItem extends MenuNode {
  /** item: "Separator", "Copy", "Cut", "Paste", "SelectAll", "Undo", "Redo", "Minimize", "Maximize", "Fullscreen", "CloseWindow", "Quit", "About". */
  static new(item, options = {}) { return PredefinedMenuItem.create('Predefined', { ...options, item }); }
}

/** Calls `handler({id, checked?})` for every activated item of this page's menus. */
export function onMenuEvent(handler) {
  return listen('zorva://menu-event', ({ payload }) => handler(payload));
}
