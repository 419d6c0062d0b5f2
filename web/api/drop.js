// Files and folders dragged onto the window from other programs, and the
// user's files dragged out of it to them. What is dropped becomes usable by
// the file-system service before `onDrop` runs.
//
//   import { onFileDrop, startDrag } from './drop.js';
//   const stop = await onFileDrop({ onDrop: ({ paths }) => openAll(paths) });
//   row.addEventListener('pointerdown', () => startDrag({ paths: [row.dataset.path] }));

import { invoke, listen } from './zorva.js';

/** Listens for the drag's stages; resolves with a function that stops listening. */
export async function onFileDrop({ onEnter, onOver, onDrop, onLeave } = {}) {
  const stops = [];
  for (const [event, handler] of [['drag-enter', onEnter], ['drag-over', onOver], ['drag-drop', onDrop], ['drag-leave', onLeave]])
    if (handler) stops.push(await listen(event, ({ payload }) => handler(payload)));
  return () => stops.forEach((stop) => stop());
}

// The drag takes the button's release, so the engine never sees it come up:
// to the engine the pointer is still pressed, and the next press brings a
// mousedown but no pointerdown. That press gets its pointerdown here.
function giveTheNextPressItsPointerdown() {
  let seen = false;
  const pointed = () => { seen = true; };
  const pressed = (/** @type {MouseEvent} */ event) => {
    removeEventListener('pointerdown', pointed, true);
    removeEventListener('mousedown', pressed, true);
    if (seen || !event.target) return;
    event.target.dispatchEvent(new PointerEvent('pointerdown', {
      bubbles: true, cancelable: true, composed: true, pointerId: 1, pointerType: 'mouse', isPrimary: true,
      clientX: event.clientX, clientY: event.clientY, screenX: event.screenX, screenY: event.screenY,
      button: event.button, buttons: event.buttons, ctrlKey: event.ctrlKey, shiftKey: event.shiftKey,
      altKey: event.altKey, metaKey: event.metaKey,
    }));
  };
  addEventListener('pointerdown', pointed, true);
  addEventListener('mousedown', pressed, true);
}

/**
 * Drags `paths` out of the window from the pointer button the user holds
 * down; resolves once the drag ends with 'copied', 'moved' or 'cancelled'.
 */
export function startDrag({ paths, allowMove = false }) {
  const ended = invoke('plugin:drag|start_drag', { paths, options: { allowMove } });
  ended.then(giveTheNextPressItsPointerdown, () => {});
  return ended;
}
