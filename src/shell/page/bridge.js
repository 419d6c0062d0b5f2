// Installed by the shell at document start in the top frame. It gives the page
// API module its transport; nothing here is a public global: the hook hangs
// off a registered symbol and is frozen.
(() => {
  'use strict';
  const hookKey = Symbol.for('zorva.ipc');
  if (Object.prototype.hasOwnProperty.call(window, hookKey)) return;

  const endpoint = 'zorva://localhost/';
  const handlersByEvent = new Map();
  let nextListenerId = 1;

  async function invoke(command, args = {}) {
    const raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    const response = await fetch(endpoint + encodeURIComponent(command), {
      method: 'POST',
      body: raw ? args : JSON.stringify(args),
      headers: { 'Content-Type': raw ? 'application/octet-stream' : 'text/plain' },
    });
    const value = response.headers.get('Content-Type') === 'application/octet-stream'
      ? await response.arrayBuffer()
      : await response.json();
    if (response.ok) return value;
    throw value;
  }

  async function listen(event, handler) {
    const id = nextListenerId++;
    let handlers = handlersByEvent.get(event);
    if (!handlers) handlersByEvent.set(event, (handlers = new Map()));
    handlers.set(id, handler);
    try {
      await invoke('plugin:event|listen', { event, handler: id });
    } catch (error) {
      handlers.delete(id);
      throw error;
    }
    return () => {
      if (handlers.delete(id)) invoke('plugin:event|unlisten', { event, eventId: id }).catch(() => {});
    };
  }

  // Called by the shell with a batch of [event, payload] pairs, in emission order.
  function deliver(batch) {
    for (const [event, payload] of batch) {
      const handlers = handlersByEvent.get(event);
      if (!handlers) continue;
      for (const [id, handler] of [...handlers]) {
        try {
          handler({ event, id, payload });
        } catch (error) {
          setTimeout(() => { throw error; });  // report it without stopping the batch
        }
      }
    }
  }

  Object.defineProperty(window, hookKey, { value: Object.freeze({ invoke, listen, deliver }) });
})();
