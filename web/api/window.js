// The page's window and the screen. Every function takes an optional window
// label; without it, the calling page's own window.
//
//   import { innerSize, theme } from './window.js';
//   const { width, height } = await innerSize();

import { invoke } from './zorva.js';

const ask = (command) => (label) => invoke(`plugin:window|${command}`, label === undefined ? {} : { label });

export const innerSize = ask('inner_size');
export const outerSize = ask('outer_size');
export const innerPosition = ask('inner_position');
export const outerPosition = ask('outer_position');
export const scaleFactor = ask('scale_factor');
export const theme = ask('theme');
export const title = ask('title');
export const currentMonitor = ask('current_monitor');
export const isFocused = ask('is_focused');
export const isVisible = ask('is_visible');
export const isMaximized = ask('is_maximized');
export const isMinimized = ask('is_minimized');
export const isFullscreen = ask('is_fullscreen');
export const isResizable = ask('is_resizable');
export const isDecorated = ask('is_decorated');
export const isClosable = ask('is_closable');
export const isMaximizable = ask('is_maximizable');
export const isMinimizable = ask('is_minimizable');
export const isAlwaysOnTop = ask('is_always_on_top');
export const isEnabled = ask('is_enabled');
export const toggleMaximize = ask('internal_toggle_maximize');
// The app's own pages only: another site's page has its document.title.
// It holds until the document's title next changes (the newer one is shown).
export const setTitle = (title, label) =>
  invoke('plugin:window|set_title', label === undefined ? { title } : { title, label });

export const availableMonitors = () => invoke('plugin:window|available_monitors');
export const primaryMonitor = () => invoke('plugin:window|primary_monitor');
export const cursorPosition = () => invoke('plugin:window|cursor_position');
export const getAllWindows = () => invoke('plugin:window|get_all_windows');
export const monitorFromPoint = (x, y) => invoke('plugin:window|monitor_from_point', { x, y });
