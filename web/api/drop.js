// Files and folders dragged onto the window from other programs. What is
// dropped becomes usable by the file-system service before `onDrop` runs.
//
//   import { onFileDrop } from './drop.js';
//   const stop = await onFileDrop({ onDrop: ({ paths }) => openAll(paths) });

import { listen } from './zorva.js';

/** Listens for the drag's stages; resolves with a function that stops listening. */
export async function onFileDrop({ onEnter, onOver, onDrop, onLeave } = {}) {
  const stops = [];
  for (const [event, handler] of [['drag-enter', onEnter], ['drag-over', onOver], ['drag-drop', onDrop], ['drag-leave', onLeave]])
    if (handler) stops.push(await listen(event, ({ payload }) => handler(payload)));
  return () => stops.forEach((stop) => stop());
}
