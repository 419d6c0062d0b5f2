// The page side of the call transport, installed by the shell at document
// start in every frame. It gives the page API module its calls and events;
// nothing here is a public global: the hook hangs off a registered symbol and
// is frozen. The shell runs this function with the bounds it shares with the
// page (transport/call_limits.h), so they are written once, and with the
// maker of what a top frame's HTML drag and drop hears of files dragged in
// from elsewhere (file_drops.js).
(limits, makeFileDrops) => {
  'use strict';
  const hookKey = Symbol.for('zorva.ipc');
  if (Object.prototype.hasOwnProperty.call(window, hookKey)) return;

  const endpoint = 'zorva://localhost/';
  const handlersByEvent = new Map();
  const inTopFrame = window === window.top;
  let nextListenerId = 1;

  // Copies the first `size` elements of `list` into `into` from `at` while
  // checking that each is a number JSON would write as an integer from 0 to
  // 255; false at the first that is not.
  function copyByteArray(list, size, into, at) {
    for (let i = 0; i < size; ++i) {
      const item = list[i];
      if (typeof item !== 'number' || (item & 255) !== item) return false;
      into[at + i] = item;
    }
    return true;
  }

  // The program's own commands take byte arrays (file content) as raw bytes
  // after the JSON instead of as millions of JSON numbers: the JSON holds null
  // in their place, and the URL says which members follow and how long they
  // are. A byte Array and a Uint8Array or ArrayBuffer go so alike, each
  // copied once, straight into the body: the shell reads each as the array of
  // numbers it stands for. Anything else stays JSON (an Array found not to
  // hold bytes is named in `asJson` and the call encoded again), so the
  // native side answers it exactly as before.
  function encodeCall(command, args, asJson = new Set()) {
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args))
      return { body: args, type: 'application/octet-stream', query: '' };
    const members = [];
    if (!command.startsWith('plugin:') && args !== null && typeof args === 'object') {
      for (const key of Object.keys(args)) {
        const value = args[key];
        if (value instanceof Uint8Array) members.push({ key, value, size: value.length });
        else if (value instanceof ArrayBuffer) members.push({ key, value: new Uint8Array(value), size: value.byteLength });
        else if (Array.isArray(value) && !asJson.has(key)) members.push({ key, value, size: value.length });
      }
    }
    if (members.length === 0) return { body: JSON.stringify(args), type: 'text/plain', query: '' };
    const json = new TextEncoder().encode(JSON.stringify({ ...args, ...Object.fromEntries(members.map(({ key }) => [key, null])) }));
    const body = new Uint8Array(json.length + 1 + members.reduce((sum, { size }) => sum + size, 0));
    body.set(json);
    let offset = json.length + 1;
    for (const { key, value, size } of members) {
      if (!Array.isArray(value)) body.set(value, offset);
      else if (!copyByteArray(value, size, body, offset)) return encodeCall(command, args, asJson.add(key));
      offset += size;
    }
    const descriptor = JSON.stringify(members.map(({ key, size }) => [key, size]));
    return { body, type: 'application/x-zorva-call', query: '?bytes=' + encodeURIComponent(descriptor) };
  }

  function toList(buffer) {
    const bytes = new Uint8Array(buffer);
    // Filled first, so the engine keeps it a packed array of small integers
    // (measured fastest of the ways to build a large one).
    const list = new Array(bytes.length).fill(0);
    for (let i = 0; i < bytes.length; ++i) list[i] = bytes[i];
    return list;
  }

  // An answer of bytes as the caller asked for it: with `asBytes` (the
  // invoke option `bytes`), a Uint8Array over the buffer as it came; else an
  // Array of numbers for a byte list, the buffer itself for raw bytes.
  const bytesAnswer = (buffer, list, asBytes) => (asBytes ? new Uint8Array(buffer) : list ? toList(buffer) : buffer);

  // A large answer waits on the shell's loopback server, once, for this page.
  async function fetchParked({ url, list }, asBytes) {
    const bulk = await fetch(url, { cache: 'no-store' });
    if (!bulk.ok) throw 'the answer could not be fetched';
    return bytesAnswer(await bulk.arrayBuffer(), list, asBytes);
  }

  async function decodeAnswer(response, asBytes) {
    switch (response.headers.get('Content-Type')) {
      case 'application/octet-stream':
        return bytesAnswer(await response.arrayBuffer(), false, asBytes);
      case 'application/x-zorva-byte-list':
        return bytesAnswer(await response.arrayBuffer(), true, asBytes);
      case 'application/x-zorva-bulk':
        return fetchParked(await response.json(), asBytes);
      default:
        return response.json();
    }
  }

  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // Small calls go to the shell as messages of the page, much faster than a
  // fetch, through the native function the shell's web-process module gives
  // each frame's page world before any script runs; it is taken off the
  // window here (its name: gtk/web_process/call_message.h). The module adds
  // the frame's origin, as read where page scripts cannot reach. An answer is
  // text: a kind letter, then its body.
  const nativeCall = typeof window.__zorvaCall === 'function' ? window.__zorvaCall : null;
  delete window.__zorvaCall;
  // The module's pass rides with the function: a fetch call carries it at the
  // head of its path, and the module lets no call to the scheme without it
  // leave the page's process (gtk/web_process/call_pass.h). A frame with no
  // function has none, and its fetch calls fail there.
  const pass = nativeCall && typeof nativeCall.pass === 'string' ? nativeCall.pass + '/' : '';
  const failed = (error) => 'e' + JSON.stringify(String(error));
  // Hands `settle` the answer's text. No promise on the way: the page's call
  // settles in the same turn as the answer comes.
  // An answer of bytes comes as its kind letter and an ArrayBuffer of them.
  const post = (text, settle) => nativeCall(text, (answer, error, buffer) => settle(answer ?? failed(error), buffer));

  // Sends a small call, whose answer's text goes to `settle`; false when the
  // call goes by fetch instead. The first call of a turn of the page's event
  // loop goes at once; the calls made after it in the same turn travel
  // together, up to kBatchMost in one message, each with its own answer, in
  // call order.
  const kBatchMost = limits.mostCallsInABatch;
  // A batch closes at this many bytes too: a page that makes hundreds of
  // large calls in one turn never builds one message of hundreds of MiB.
  const kBatchBytes = limits.batchCloseBytes;
  // A call larger than this travels alone over the fetch path, whose body
  // the engine hands to the shell as bytes, with no string made of it on
  // either side and none held by a batch.
  const kLargeCall = limits.largestMessageCall;
  let queued = null;
  let queuedBytes = 0;
  let turnStarted = false;
  function sendMessage(command, json, settle) {
    // A line break would end the command's line, and the shell would read a
    // shorter name: such a call goes by fetch, whose URL holds the name whole.
    if (!nativeCall || json.length > kLargeCall || command.includes('\n')) return false;
    if (!turnStarted) {
      turnStarted = true;
      queueMicrotask(() => {
        turnStarted = false;
        flush();
      });
      sendOne(command, json, settle);
      return true;
    }
    if (!queued) queued = [];
    queued.push({ command, json, settle });
    queuedBytes += command.length + json.length + 2;
    if (queued.length === kBatchMost || queuedBytes >= kBatchBytes) flush();
    return true;
  }

  function flush() {
    const calls = queued;
    queued = null;
    queuedBytes = 0;
    if (!calls || calls.length === 0) return;
    if (calls.length === 1) return sendOne(calls[0].command, calls[0].json, calls[0].settle);
    let text = '*batch\n' + calls.length + '\n';
    for (const call of calls) text += call.command + '\n' + call.json + '\n';
    // An answer that was not ready when the batch was replied to ("w<token>")
    // is asked for on its own.
    post(text, (answer) => {
      const lines = answer.split('\n');
      calls.forEach((call, i) => {
        const line = lines.length === calls.length + 1 ? lines[i] : lines[0];  // a refused batch: one line for all
        if (line[0] === 'w') post('*await\n' + line.slice(1), call.settle);
        else call.settle(line);
      });
    });
  }

  function sendOne(command, json, settle) {
    post(command + '\n' + json, settle);
  }

  // {ok, value}, or a Promise of it for an answer fetched from the bulk server.
  function decodeMessage(text, asBytes, buffer) {
    switch (text[0]) {
      case 'B': return {ok: true, value: bytesAnswer(buffer, false, asBytes)};
      case 'L': return {ok: true, value: bytesAnswer(buffer, true, asBytes)};
    }
    const body = text.slice(1);
    switch (text[0]) {
      case 'j': return { ok: true, value: JSON.parse(body) };
      case 'b': return { ok: true, value: bytesAnswer(fromBase64(body).buffer, false, asBytes) };
      case 'l': return { ok: true, value: bytesAnswer(fromBase64(body).buffer, true, asBytes) };
      case 'p': return fetchParked(JSON.parse(body), asBytes).then((value) => ({ ok: true, value }));
      default: return { ok: false, value: JSON.parse(body) };
    }
  }

  // Answers settle in the order they arrived: a large body still being read
  // does not let a later answer overtake it (one page's file calls answer in
  // call order).
  let delivered = Promise.resolve();
  let settling = 0;  // answers still being read; when none, an answer settles at once

  // Settles `decode()` after every answer that arrived before it.
  function inOrder(decode) {
    let decoded;
    if (settling === 0) {
      decoded = decode();  // a plain value, or a Promise for a body still being read
      if (!(decoded instanceof Promise)) return decoded;
    } else {
      decoded = delivered.then(decode);
    }
    ++settling;
    delivered = decoded.catch(() => {}).then(() => { --settling; });
    return decoded;
  }

  // Large calls in flight are bounded in bytes: the shell reads each body on
  // its main thread as it arrives, so hundreds of them sent in one turn
  // would arrive together, stall the window while they are read, and all
  // sit in its memory at once. Past the bound they wait here, in call order;
  // one call always goes, however large.
  const kLargeInFlight = 4 * 1024 * 1024;
  let largeInFlight = 0;
  const waitingLarge = [];
  const fitsInFlight = (size) => largeInFlight === 0 || largeInFlight + size <= kLargeInFlight;
  function admitLarge(size) {
    if (size <= kLargeCall) return null;
    if (waitingLarge.length === 0 && fitsInFlight(size)) {
      largeInFlight += size;
      return null;
    }
    return new Promise((resolve) => waitingLarge.push({ size, resolve }));
  }
  function releaseLarge(size) {
    if (size <= kLargeCall) return;
    largeInFlight -= size;
    while (waitingLarge.length > 0) {
      const next = waitingLarge[0];
      if (!fitsInFlight(next.size)) break;
      waitingLarge.shift();
      largeInFlight += next.size;
      next.resolve();
    }
  }

  // Settles a call from its answer's text (and buffer, for bytes), after
  // every answer that came before it.
  function settleFromText(text, buffer, resolve, reject, asBytes) {
    try {
      const decoded = inOrder(() => decodeMessage(text, asBytes, buffer));
      if (decoded instanceof Promise) decoded.then(({ ok, value }) => (ok ? resolve : reject)(value), reject);
      else (decoded.ok ? resolve : reject)(decoded.value);
    } catch (error) {
      reject(error);
    }
  }

  // `options.headers`: request headers a command reads beside a raw body
  // (the file-system service's whole-file write takes its path so).
  // `options.bytes`: an answer of bytes resolves as a Uint8Array.
  function invoke(command, args = {}, options = {}) {
    let call;
    try {
      call = encodeCall(command, args);
    } catch (error) {
      return Promise.reject(error);
    }
    if (call.type === 'text/plain' && !options.headers) {
      // Settled straight from the answer's text: a call's one promise is the
      // only step between the answer and the page's code.
      let settle;
      const answered = new Promise((resolve, reject) => {
        settle = (text, buffer) => settleFromText(text, buffer, resolve, reject, options.bytes === true);
      });
      if (sendMessage(command, call.body, settle)) return answered;
    }
    return invokeByFetch(command, call, options);
  }

  async function invokeByFetch(command, call, options) {
    const headers = { ...(options.headers || {}), 'Content-Type': call.type };
    const url = endpoint + pass + encodeURIComponent(command) + call.query;
    const size = typeof call.body === 'string' ? call.body.length : call.body.byteLength;
    const admitted = admitLarge(size);
    if (admitted) await admitted;
    let response;
    try {
      response = await fetch(url, { method: 'POST', body: call.body, headers });
    } finally {
      releaseLarge(size);
    }
    const value = await inOrder(() => decodeAnswer(response, options.bytes === true));
    if (response.ok) return value;
    throw value;
  }

  // Listens for `event` as delivered by the shell. By default the event
  // service registers the page's interest; a service with events of its own
  // passes `registration`: {register, remove, args} names its two commands and
  // their arguments (the handler id is added as `handler`, then `id`).
  async function listen(event, handler, registration = null) {
    // The shell delivers events to the window's top frame; a frame's listener
    // would never hear one, and its ids, counted apart, would name the top
    // frame's listeners to the shell.
    if (!inTopFrame) throw 'events reach only the top frame of a window';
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

  // The shell's number for this document, told once the shell has seen it
  // commit. A batch names the document it was queued for: one the shell sent
  // while the engine had already committed the next document (before the
  // shell heard so) is another document's, and this one never listened.
  let shellDocument = 0;
  function adopt(serial) {
    shellDocument = serial;
  }

  // Files dragged in from elsewhere, told by the shell as JSON text: only a
  // frame that may call reads their contents, and the shell tells only the
  // top frame of one of the app's own pages.
  const fileDrops = inTopFrame && nativeCall ? makeFileDrops(invoke) : null;
  function drag(serial, json) {
    if (serial === shellDocument && fileDrops) fileDrops(JSON.parse(json));
  }

  // Called by the shell with a batch of [event, payload] pairs, in emission
  // order, as JSON text.
  function deliver(serial, json) {
    if (serial !== shellDocument) return;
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

  Object.defineProperty(window, hookKey, { value: Object.freeze({ invoke, listen, adopt, deliver, drag }) });
}
