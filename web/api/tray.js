// A tray icon: an image, a tooltip and a menu in the desktop's tray, which
// stays while the window is hidden. Clicks on the icon reach `onTrayEvent`;
// choices in its menu reach `onMenuEvent` (menu.js) like any menu's.
//
//   import { TrayIcon, onTrayEvent } from './tray.js';
//   const tray = await TrayIcon.new({ id: 'main', icon, menu, tooltip: 'ZORVA Workspace' });
//   await onTrayEvent(({ button }) => button === 'Left' && showWindow());
//   await tray.close();
//
// Without a tray host on the desktop, TrayIcon.new rejects with
// "no tray host is running: …".

import { invoke, listen } from './zorva.js';

const call = (command, args) => invoke(`plugin:tray|${command}`, args);
const ridOf = (handle) => (handle ? handle.rid : null);

export class TrayIcon {
  constructor({ rid, id }) { Object.assign(this, { rid, id }); }
  /** `icon` is an Image (image.js), `menu` a Menu (menu.js). */
  static async new(options = {}) {
    const { icon, menu, ...rest } = options;
    return new TrayIcon(await call('new', {
      options: { ...rest, ...(icon ? { icon: icon.rid } : {}), ...(menu ? { menu: menu.rid } : {}) },
    }));
  }
  /** The icon with that id, if this page made it. */
  static async getById(id) {
    const found = await call('get_by_id', { id });
    return found ? new TrayIcon(found) : null;
  }
  static removeById(id) { return call('remove_by_id', { id }); }
  setIcon(icon) { return call('set_icon', { rid: this.rid, icon: ridOf(icon) }); }
  setMenu(menu) { return call('set_menu', { rid: this.rid, menu: ridOf(menu) }); }
  setTooltip(tooltip) { return call('set_tooltip', { rid: this.rid, tooltip }); }
  setTitle(title) { return call('set_title', { rid: this.rid, title }); }
  setVisible(visible) { return call('set_visible', { rid: this.rid, visible }); }
  setShowMenuOnLeftClick(onLeft) { return call('set_show_menu_on_left_click', { rid: this.rid, onLeft }); }
  setTempDirPath(path) { return call('set_temp_dir_path', { rid: this.rid, path }); }
  setIconAsTemplate(asTemplate) { return call('set_icon_as_template', { rid: this.rid, asTemplate }); }
  /** Takes the icon out of the tray. */
  close() { return invoke('plugin:resources|close', { rid: this.rid }); }
}

/** Calls `handler` for every click on this app's tray icons. */
export function onTrayEvent(handler) {
  return listen('zorva://tray-event', ({ payload }) => handler(payload));
}
