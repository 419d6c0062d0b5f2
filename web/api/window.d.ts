/** Physical pixels: logical pixels times the scale factor. */
export interface PhysicalSize { width: number; height: number; }
/** Physical pixels, in desktop coordinates. */
export interface PhysicalPosition { x: number; y: number; }
export interface Monitor {
  /** The connector, e.g. "HDMI-1"; may be empty. */
  name: string;
  position: PhysicalPosition;
  size: PhysicalSize;
  scaleFactor: number;
  /** The part not covered by panels and docks. */
  workArea: { position: PhysicalPosition; size: PhysicalSize };
}
export type Theme = 'light' | 'dark';

// Each takes an optional window label; without it, the calling page's window.
// A label that names no window fails with "window not found: <label>".
/** The content area. */
export function innerSize(label?: string): Promise<PhysicalSize>;
/** The whole window with the window manager's frame. */
export function outerSize(label?: string): Promise<PhysicalSize>;
/**
 * The content area's top-left corner. On Wayland, where no application can
 * know its position, fails with "window and pointer positions are not
 * available on this display server".
 */
export function innerPosition(label?: string): Promise<PhysicalPosition>;
/** The frame's top-left corner; fails on Wayland like innerPosition. */
export function outerPosition(label?: string): Promise<PhysicalPosition>;
export function scaleFactor(label?: string): Promise<number>;
/** The window's theme: its configured one, else the system's preference. */
export function theme(label?: string): Promise<Theme>;
/** What the title bar shows: the page's title, or the app's name where it has none. */
export function title(label?: string): Promise<string>;
/**
 * Sets the window's title, as `document.title` would: whichever of the two
 * changed last is shown, and an empty title shows the app's name. A page of
 * another site is refused ("Command plugin:window|set_title not allowed by
 * ACL"); its title bar always names its origin.
 */
export function setTitle(title: string, label?: string): Promise<null>;
/** The monitor showing most of the window; null before it is shown. */
export function currentMonitor(label?: string): Promise<Monitor | null>;
export function isFocused(label?: string): Promise<boolean>;
export function isVisible(label?: string): Promise<boolean>;
export function isMaximized(label?: string): Promise<boolean>;
export function isMinimized(label?: string): Promise<boolean>;
export function isFullscreen(label?: string): Promise<boolean>;
// As configured for the window:
export function isResizable(label?: string): Promise<boolean>;
export function isDecorated(label?: string): Promise<boolean>;
export function isClosable(label?: string): Promise<boolean>;
export function isMaximizable(label?: string): Promise<boolean>;
export function isMinimizable(label?: string): Promise<boolean>;
export function isAlwaysOnTop(label?: string): Promise<boolean>;
export function isEnabled(label?: string): Promise<boolean>;
/** Maximizes the window, or restores it when it is maximized. */
export function toggleMaximize(label?: string): Promise<null>;

export function availableMonitors(): Promise<Monitor[]>;
/** The primary monitor (the first one where the system names none); null without monitors. */
export function primaryMonitor(): Promise<Monitor | null>;
/** The pointer, in desktop coordinates; fails on Wayland like innerPosition. */
export function cursorPosition(): Promise<PhysicalPosition>;
/** The labels of the open windows. */
export function getAllWindows(): Promise<string[]>;
/** The monitor holding the physical point (x, y), or null. */
export function monitorFromPoint(x: number, y: number): Promise<Monitor | null>;
