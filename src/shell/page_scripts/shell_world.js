// The shell's own script world in every frame, which page scripts cannot
// reach: what it reads of the frame, page scripts can neither change nor see.
//
// It tells the shell the origin of the frame the user last clicked or typed
// in: the engine asks for a permission (notifications, the clipboard)
// without saying which frame wants it, and only input in a frame lets that
// frame ask, so the grant goes by the frame that last had the user's input.
// And it tells the shell when a text field that checks spelling first takes
// the focus or the user's keys, so the spelling dictionaries load only once
// there is text to check. And it tells how far the top document has come:
// parsed with its scripts run (how the shell knows a page it brought back
// after its process ended is really back) and drawn (how it knows the engine
// can draw here at all).
//
// (Calls do not pass through here: the call transport's web-process module
// reads the frame's origin in a world of its own; see
// gtk/web_process/calls_extension.cpp.)
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers) return;
  // The document's origin, as the engine puts it in a fetch's Origin header:
  // a srcdoc frame is its parent's, a sandboxed or data: frame is opaque
  // ("null"). A document's origin never changes; a new document gets this
  // script anew.
  const documentOrigin = self.origin;
  const editing = handlers['zorva-editing'];
  if (editing) {
    // Where the engine checks spelling: a text field whose spell checking is
    // on (`spellcheck`, which follows the field's ancestors). A code editor
    // turns it off, and then there is nothing to check there. The innermost
    // target, so a field inside a component's open shadow root counts too.
    // Typing counts as well as the focus: a page may turn spell checking on
    // in a field that already has it.
    const textTypes = new Set(['text', 'search', 'email', 'url']);
    const isTextField = (element) => element instanceof Element && (element.isContentEditable ||
      element.localName === 'textarea' || (element.localName === 'input' && textTypes.has(element.type)));
    const kinds = ['focusin', 'beforeinput'];
    const checked = (event) => {
      const target = event.composedPath()[0];
      if (!isTextField(target) || !target.spellcheck) return;
      for (const kind of kinds) window.removeEventListener(kind, checked, true);
      editing.postMessage('');
    };
    for (const kind of kinds) window.addEventListener(kind, checked, true);
  }
  const progress = handlers['zorva-document'];
  if (progress && window === window.top) {
    document.addEventListener('DOMContentLoaded', () => progress.postMessage('parsed'), { once: true });
    // The engine tells nothing of its first drawing: a second animation frame
    // comes only after the first went through the compositor to the window.
    requestAnimationFrame(() => requestAnimationFrame(() => progress.postMessage('drawn')));
  }
  const input = handlers['zorva-input'];
  if (input) {
    // Once per stay of the focus in this frame for keys; every click.
    let told = false;
    const tell = (event) => {
      if (!event.isTrusted || (event.type === 'keydown' && told)) return;
      told = true;
      input.postMessage(documentOrigin);
    };
    window.addEventListener('pointerdown', tell, true);
    window.addEventListener('keydown', tell, true);
    window.addEventListener('blur', () => { told = false; }, true);
  }
})();
