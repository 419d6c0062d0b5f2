// The web views: one per window, with the window's label.

import { invoke } from './zorva.js';

const ask = (command) => (label) => invoke(`plugin:webview|${command}`, label === undefined ? {} : { label });

export const getAllWebviews = () => invoke('plugin:webview|get_all_webviews');
export const webviewPosition = ask('webview_position');
export const webviewSize = ask('webview_size');
export const toggleDevtools = ask('internal_toggle_devtools');
