// The shell's side of small calls in every frame, in a script world of the
// shell's own that page scripts cannot reach. The page's transport (in the
// page's world) hands a call over as a cancelable 'zorva:call' event on
// window; this script takes it (cancelling the event tells the page it was
// taken), adds the frame's origin as this world reads it — page scripts can
// neither change nor see what this world reads — and sends it to the shell
// as a script message. The answer goes back as a 'zorva:answer' event.
//
// Event details are text, which passes between worlds as it is:
//   call:    "<id>\n<command>\n<JSON arguments>"
//   message: "<origin>\n<command>\n<JSON arguments>"
//   answer:  "<id>\n<kind><body>" (see page/transport.js for the kinds)
// Calls made together ('zorva:calls') go as one message and come back as one
// answer, a line per call (transport/message_batch.h):
//   calls:   "<id>\n<count>\n" then "<command>\n<JSON arguments>\n" each
//   message: "<origin>\n*batch\n<count>\n…"
//   answer:  "<id>\n" then "<kind><body>\n" each
// A line "w<token>" is an answer not ready yet: this world asks for it
// ("<origin>\n*await\n<token>") and hands it on as "<id>.<line>\n<kind><body>".
//
// It also tells the shell the origin of the frame the user last clicked or
// typed in: the engine asks for a permission (notifications, the clipboard)
// without saying which frame wants it, and only input in a frame lets that
// frame ask, so the grant goes by the frame that last had the user's input.
// And it tells the shell when a text field first takes the focus, so the
// spelling dictionaries load only once there is text to check.
(() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zorva;
  if (!handler) return;
  // The document's origin, as the engine puts it in a fetch's Origin header:
  // a srcdoc frame is its parent's, a sandboxed or data: frame is opaque
  // ("null"). The address's origin (location.origin) would call a srcdoc
  // frame opaque, so the two transports would disagree about one frame.
  // A document's origin never changes; a new document gets this script anew.
  const documentOrigin = self.origin;
  const origin = documentOrigin + '\n';
  // An answer can come after its document has gone (a dialog closed with it,
  // file work that finished late). `window` here stands for whatever document
  // the frame shows now, whose calls are numbered from 1 again: an answer for
  // an earlier document would settle one of its calls, so it is dropped.
  const ownDocument = window.document;
  const current = () => window.document === ownDocument;
  const answer = (id, text) => {
    if (current()) window.dispatchEvent(new CustomEvent('zorva:answer', { detail: id + '\n' + text }));
  };
  const fail = (error) => 'e' + JSON.stringify(String(error && error.message ? error.message : error));
  // The id and the rest of a call event's detail ("<id>\n<rest>"), the event
  // marked as taken; null for an event that carries no call.
  const take = (event) => {
    const detail = event.detail;
    const cut = typeof detail === 'string' ? detail.indexOf('\n') : -1;
    if (cut < 0) return null;
    event.preventDefault();
    return [detail.slice(0, cut), detail.slice(cut + 1)];
  };
  window.addEventListener('zorva:call', (event) => {
    const call = take(event);
    if (!call) return;
    const [id, rest] = call;
    handler.postMessage(origin + rest).then((text) => answer(id, text), (error) => answer(id, fail(error)));
  });
  window.addEventListener('zorva:calls', (event) => {
    const calls = take(event);
    if (!calls) return;
    const [id, rest] = calls;
    handler.postMessage(origin + '*batch\n' + rest).then((text) => {
      answer(id, text);
      const lines = text.split('\n');
      for (let i = 0; i < lines.length; ++i) {
        if (lines[i][0] !== 'w' || !current()) continue;
        handler.postMessage(origin + '*await\n' + lines[i].slice(1)).then(
          (late) => answer(id + '.' + i, late), (error) => answer(id + '.' + i, fail(error)));
      }
    }, (error) => answer(id, fail(error) + '\n'));
  });
  const editing = window.webkit.messageHandlers['zorva-editing'];
  if (editing) {
    // Where the engine checks spelling. The innermost target, so a field
    // inside a component's open shadow root counts too.
    const textTypes = new Set(['text', 'search', 'email', 'url']);
    const isTextField = (element) => element instanceof Element && (element.isContentEditable ||
      element.localName === 'textarea' || (element.localName === 'input' && textTypes.has(element.type)));
    const focused = (event) => {
      if (!isTextField(event.composedPath()[0])) return;
      window.removeEventListener('focusin', focused, true);
      editing.postMessage('');
    };
    window.addEventListener('focusin', focused, true);
  }
  const input = window.webkit.messageHandlers['zorva-input'];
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
