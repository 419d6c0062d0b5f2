import type { Image } from './image.js';
import type { Menu } from './menu.js';

export interface TrayIconOptions {
  /** Made up when not given; one icon per id. */
  id?: string;
  icon?: Image;
  /** Chosen items send "zorva://menu-event" (see onMenuEvent in menu.js). */
  menu?: Menu;
  tooltip?: string;
  title?: string;
  /** Whether a left click opens the menu (default) or is reported as a click. */
  showMenuOnLeftClick?: boolean;
  /** No effect on Linux: template icons are macOS's. */
  iconAsTemplate?: boolean;
  /** A folder the user chose, for the icon files of hosts that read icons from files. */
  tempDirPath?: string;
}

export interface TrayEvent {
  id: string;
  type: 'Click';
  button: 'Left' | 'Middle' | 'Right';
  buttonState: 'Up';
  /** On the screen, as the tray host reports it. */
  position: { x: number; y: number };
}

export declare class TrayIcon {
  readonly rid: number;
  readonly id: string;
  /** Rejects with "no tray host is running: …" where the desktop has no tray host. */
  static new(options?: TrayIconOptions): Promise<TrayIcon>;
  static getById(id: string): Promise<TrayIcon | null>;
  static removeById(id: string): Promise<null>;
  setIcon(icon: Image | null): Promise<null>;
  setMenu(menu: Menu | null): Promise<null>;
  setTooltip(tooltip: string | null): Promise<null>;
  setTitle(title: string | null): Promise<null>;
  /** A hidden icon stays registered; hosts hide it. */
  setVisible(visible: boolean): Promise<null>;
  setShowMenuOnLeftClick(onLeft: boolean): Promise<null>;
  setTempDirPath(path: string | null): Promise<null>;
  /** No effect on Linux. */
  setIconAsTemplate(asTemplate: boolean): Promise<null>;
  close(): Promise<null>;
}

export function onTrayEvent(handler: (event: TrayEvent) => void): Promise<() => void>;
