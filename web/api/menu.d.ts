import type { Image } from './image.js';

export interface MenuItemOptions {
  /** Reported when the item is activated; made up when not given. */
  id?: string;
  /** "_" marks the mnemonic ("_File"). */
  text?: string;
  enabled?: boolean;
  /** Works as a keyboard shortcut while the menu is the window's menu bar: "CmdOrCtrl+Shift+S", "Alt+F4". */
  accelerator?: string;
}
declare class MenuNode {
  readonly rid: number;
  readonly id: string;
  readonly kind: 'Menu' | 'Submenu' | 'MenuItem' | 'Check' | 'Icon' | 'Predefined';
  text(): Promise<string>;
  setText(text: string): Promise<null>;
  isEnabled(): Promise<boolean>;
  setEnabled(enabled: boolean): Promise<null>;
  setAccelerator(accelerator: string | null): Promise<null>;
  close(): Promise<null>;
}
type Item = MenuItem | CheckMenuItem | IconMenuItem | PredefinedMenuItem | Submenu;
declare class Container extends MenuNode {
  append(...items: Item[]): Promise<null>;
  prepend(...items: Item[]): Promise<null>;
  insert(position: number, ...items: Item[]): Promise<null>;
  remove(item: Item): Promise<null>;
  removeAt(position: number): Promise<{ rid: number; id: string; kind: string } | null>;
  items(): Promise<{ rid: number; id: string; kind: string }[]>;
  get(id: string): Promise<{ rid: number; id: string; kind: string } | null>;
}
export declare class Menu extends Container {
  static new(options?: { id?: string; items?: Item[] }): Promise<Menu>;
  /** The standard menu bar: File, Edit, View, Window, Help, with their predefined items. */
  static default(): Promise<Menu>;
  /** A context menu at the pointer, or at `at` (the page's pixels). */
  popup(at?: { x: number; y: number }): Promise<null>;
  /** The menu bar at the top of the window, kept current as items change. */
  setAsWindowMenu(): Promise<null>;
  /** The same here: the application's menu is its window's menu bar. */
  setAsAppMenu(): Promise<null>;
}
export declare class Submenu extends Container {
  static new(options?: MenuItemOptions & { items?: Item[] }): Promise<Submenu>;
  /** macOS: the application's Help menu. Succeeds and does nothing on Linux. */
  setAsHelpMenuForNSApp(): Promise<null>;
  /** macOS: the menu that lists the application's windows. Succeeds and does nothing on Linux. */
  setAsWindowsMenuForNSApp(): Promise<null>;
}
export declare class MenuItem extends MenuNode {
  static new(options?: MenuItemOptions): Promise<MenuItem>;
}
export declare class CheckMenuItem extends MenuNode {
  static new(options?: MenuItemOptions & { checked?: boolean }): Promise<CheckMenuItem>;
  isChecked(): Promise<boolean>;
  setChecked(checked: boolean): Promise<null>;
}
/** An item with an image beside its text. */
export declare class IconMenuItem extends MenuNode {
  static new(options?: MenuItemOptions & { icon?: Image }): Promise<IconMenuItem>;
  setIcon(icon: Image | null): Promise<null>;
}
/** The standard entries do their own job (copy, quit, …) and send no event. */
export declare class PredefinedMenuItem extends MenuNode {
  static new(item: 'Separator' | 'Copy' | 'Cut' | 'Paste' | 'SelectAll' | 'Undo' | 'Redo' | 'Minimize' | 'Maximize'
    | 'Fullscreen' | 'CloseWindow' | 'Quit' | 'About', options?: { text?: string }): Promise<PredefinedMenuItem>;
}
export function onMenuEvent(handler: (event: { id: string; checked?: boolean }) => void): Promise<() => void>;
