// Handles the shell holds for this page (open files, line readers, and later
// images, menus and tray icons). A page's handles also go when it reloads or
// navigates away.

import { invoke } from './zorva.js';

/** Releases the handle `rid` of this page now. */
export const close = (rid) => invoke('plugin:resources|close', { rid });
