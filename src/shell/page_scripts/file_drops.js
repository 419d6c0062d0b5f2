// Files dragged onto the window from other programs, as the page's own HTML
// drag and drop hears of them. The shell takes such a drag before the engine,
// which never gets its drop nor any files of it, and tells the top frame's
// transport of each stage; this fires the DOM's dragenter, dragover,
// dragleave and drop at the element under the pointer, as a browser does.
// During the drag the page learns only that files come (types ["Files"]); the
// drop goes to the element only when its last dragover was cancelled with a
// dropEffect other than "none", and comes once the dropped files are read
// through the shell (read_dropped_file), as File objects in its
// dataTransfer. What the shell left out of the drop (past its bounds,
// dropped_files.h) is not among them; a file that cannot be read any more is
// left out too. The transport makes this with its call function for a top
// frame of the app's own origin, and hands it each stage, parsed.
(invoke) => {
  'use strict';
  // Taken before any page script runs: a page's own changes to them cannot
  // reach what it is given.
  const { DataTransfer, DragEvent, File } = window;
  const { defineProperty, freeze } = Object;
  const pointAt = Document.prototype.elementFromPoint;
  const effects = new Set(['none', 'copy', 'link', 'move']);

  // A drag the shell takes is over the view (true), or has just left it
  // ("leaving": the engine tells its own leave after the shell's).
  let outside = false;
  let over = null;  // the element it is over: its last dragenter's target
  let operation = 'none';  // what the last dragover there chose; "none" unless the page took the drag
  let at = { x: 0, y: 0 };

  // The engine's own events of such a drag (with none of its files, and never
  // its drop) are not the page's: it hears the shell's instead. Registered
  // first, this runs before any listener of the page's. Once the drag has
  // left, the engine's leave is the last of them; anything else begins a drag
  // of the engine's own.
  function engineEvent(event) {
    if (!outside || !event.isTrusted) return;
    if (outside === 'leaving' && event.type !== 'dragleave') {
      outside = false;
      return;
    }
    if (outside === 'leaving') outside = false;
    event.stopImmediatePropagation();
  }
  for (const type of ['dragenter', 'dragover', 'dragleave', 'drop']) window.addEventListener(type, engineEvent, true);

  // The innermost element under the point, into open shadow roots, as the
  // engine's own events go.
  function elementAt(x, y) {
    let element = pointAt.call(document, x, y);
    while (element && element.shadowRoot) {
      const inner = element.shadowRoot.elementFromPoint(x, y);
      if (!inner || inner === element) break;
      element = inner;
    }
    return element ?? document.body ?? document.documentElement;
  }

  // A dataTransfer as a browser's: with no files (during the drag) it still
  // says that files come; the page may set the dropEffect it would take.
  function transfer(dropEffect, files = []) {
    const made = new DataTransfer();
    for (const file of files) made.items.add(file);
    if (files.length === 0) defineProperty(made, 'types', { get: () => freeze(['Files']) });
    defineProperty(made, 'dropEffect', {
      get: () => dropEffect,
      set: (value) => { if (effects.has(value)) dropEffect = value; },
    });
    defineProperty(made, 'effectAllowed', { get: () => 'all', set: () => {} });
    return made;
  }

  // Whether the page cancelled it.
  function fire(type, target, dataTransfer, relatedTarget = null) {
    const event = new DragEvent(type, {
      bubbles: true, cancelable: type !== 'dragleave', composed: true, view: window,
      clientX: at.x, clientY: at.y, screenX: window.screenX + at.x, screenY: window.screenY + at.y,
      buttons: type === 'drop' ? 0 : 1, relatedTarget, dataTransfer,
    });
    target.dispatchEvent(event);
    return event.defaultPrevented;
  }

  function move() {
    const target = elementAt(at.x, at.y);
    if (!target) return;
    if (target !== over) {
      const left = over;
      over = target;
      fire('dragenter', target, transfer('copy'), left);
      if (left) fire('dragleave', left, transfer('none'), target);
    }
    const during = transfer('copy');
    operation = fire('dragover', over, during) ? during.dropEffect : 'none';
  }

  function end() {
    const ended = { target: over, operation };
    outside = 'leaving';
    over = null;
    operation = 'none';
    return ended;
  }

  // The drop's files, in its order; a folder is a File with no content and
  // no type, as a browser gives one.
  async function read(drop, entries) {
    const files = [];
    for (let index = 0; index < entries.length; ++index) {
      const { name, size, type, lastModified, folder } = entries[index];
      let content = [];
      if (!folder && size > 0) {
        try {
          content = [await invoke('read_dropped_file', { drop, index })];
        } catch {
          continue;  // gone or unreadable since the drop
        }
      }
      files.push(new File(content, name, { type, lastModified }));
    }
    return files;
  }

  async function drop(number, entries) {
    if (!over || elementAt(at.x, at.y) !== over) move();
    const { target, operation: chosen } = end();
    if (!target) return;
    if (chosen === 'none') return void fire('dragleave', target, transfer('none'));
    const files = await read(number, entries);
    fire('drop', target, transfer(chosen, files));
  }

  return (stage) => {
    switch (stage.kind) {
      case 'begin':
        outside = true;
        break;
      case 'over':
        outside = true;
        at = { x: stage.x, y: stage.y };
        move();
        break;
      case 'leave':
        if (over) fire('dragleave', over, transfer('none'));
        end();
        break;
      case 'drop':
        at = { x: stage.x, y: stage.y };
        drop(stage.drop, stage.files).catch(() => {});
        break;
    }
  };
}
