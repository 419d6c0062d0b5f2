// The page side of the call transport, installed by the shell at document
// start in the top frame. It gives the page API module its calls and events;
// nothing here is a public global: the hook hangs off a registered symbol and
// is frozen.
(() => {
  'use strict';
  const hookKey = Symbol.for('zorva.ipc');
  if (Object.prototype.hasOwnProperty.call(window, hookKey)) return;

  const endpoint = 'zorva://localhost/';
  const handlersByEvent = new Map();
  let nextListenerId = 1;

  // True for an Array whose every element is a number that JSON would write
  // as an integer from 0 to 255.
  function isByteArray(value) {
    if (!Array.isArray(value)) return false;
    for (let i = 0; i < value.length; ++i) {
      const item = value[i];
      if (typeof item !== 'number' || !(item >= 0 && item <= 255) || item % 1 !== 0) return false;
    }
    return true;
  }

  // The program's own commands take byte arrays (file content) as raw bytes
  // after the JSON instead of as millions of JSON numbers: the JSON holds null
  // in their place, and the URL says which members follow and how long they
  // are. Anything that is not a plain byte array stays JSON, so the native
  // side answers it exactly as before.
  function encodeCall(command, args) {
    const url = endpoint + encodeURIComponent(command);
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args))
      return { url, body: args, type: 'application/octet-stream' };
    const byteKeys = command.startsWith('plugin:') || args === null || typeof args !== 'object'
      ? [] : Object.keys(args).filter((key) => isByteArray(args[key]));
    if (byteKeys.length === 0) return { url, body: JSON.stringify(args), type: 'text/plain' };
    const json = new TextEncoder().encode(JSON.stringify({ ...args, ...Object.fromEntries(byteKeys.map((k) => [k, null])) }));
    const sizes = byteKeys.map((key) => args[key].length);
    const body = new Uint8Array(json.length + 1 + sizes.reduce((a, b) => a + b, 0));
    body.set(json);
    let offset = json.length + 1;
    for (const key of byteKeys) {
      body.set(args[key], offset);
      offset += args[key].length;
    }
    const descriptor = JSON.stringify(byteKeys.map((key, i) => [key, sizes[i]]));
    return { url: url + '?bytes=' + encodeURIComponent(descriptor), body, type: 'application/x-zorva-call' };
  }

  function toList(buffer) {
    const bytes = new Uint8Array(buffer);
    // Filled first, so the engine keeps it a packed array of small integers
    // (measured fastest of the ways to build a large one).
    const list = new Array(bytes.length).fill(0);
    for (let i = 0; i < bytes.length; ++i) list[i] = bytes[i];
    return list;
  }

  async function decodeAnswer(response) {
    switch (response.headers.get('Content-Type')) {
      case 'application/octet-stream':
        return response.arrayBuffer();
      case 'application/x-zorva-byte-list':
        return toList(await response.arrayBuffer());
      case 'application/x-zorva-bulk': {
        // A large answer waits on the shell's loopback server, once, for this page.
        const { url, list } = await response.json();
        const bulk = await fetch(url, { cache: 'no-store' });
        if (!bulk.ok) throw 'the answer could not be fetched';
        const buffer = await bulk.arrayBuffer();
        return list ? toList(buffer) : buffer;
      }
      default:
        return response.json();
    }
  }

  // Answers settle in the order they arrived: a large body still being read
  // does not let a later answer overtake it (one page's file calls answer in
  // call order).
  let delivered = Promise.resolve();

  // `options.headers`: request headers a command reads beside a raw body
  // (the file-system service's whole-file write takes its path so).
  async function invoke(command, args = {}, options = {}) {
    const call = encodeCall(command, args);
    const headers = { ...(options.headers || {}), 'Content-Type': call.type };
    const response = await fetch(call.url, { method: 'POST', body: call.body, headers });
    const decoded = delivered.then(() => decodeAnswer(response));
    delivered = decoded.catch(() => {});
    const value = await decoded;
    if (response.ok) return value;
    throw value;
  }

  // Listens for `event` as delivered by the shell. By default the event
  // service registers the page's interest; a service with events of its own
  // passes `registration`: {register, remove, args} names its two commands and
  // their arguments (the handler id is added as `handler`, then `id`).
  async function listen(event, handler, registration = null) {
    const id = nextListenerId++;
    let handlers = handlersByEvent.get(event);
    if (!handlers) handlersByEvent.set(event, (handlers = new Map()));
    handlers.set(id, handler);
    const using = registration ?? { register: 'plugin:event|listen', remove: 'plugin:event|unlisten', args: { event } };
    try {
      await invoke(using.register, { ...using.args, handler: id });
    } catch (error) {
      handlers.delete(id);
      throw error;
    }
    return () => {
      if (!handlers.delete(id)) return;
      const removal = registration ? { ...using.args, id } : { event, eventId: id };
      invoke(using.remove, removal).catch(() => {});
    };
  }

  // Called by the shell with a batch of [event, payload] pairs, in emission
  // order, as JSON text.
  function deliver(json) {
    for (const [event, payload] of JSON.parse(json)) {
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
