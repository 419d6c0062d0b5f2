// A workspace page as a real one is built: a CodeMirror editor over a few
// thousand lines, a module worker that makes the document and counts its
// words as it changes, and a service worker that caches the app's files.
// It posts to /report once all of that is up ({ready}), and again once the
// text typed into the editor has arrived ({typed}). The editor is a code
// editor as CodeMirror ships it (no spell checking), or one for prose that
// checks spelling when the page's body says `data-prose`.
import {EditorView, basicSetup} from 'codemirror';
import {javascript} from '@codemirror/lang-javascript';

const report = (value) => fetch('/report', {method: 'POST', body: JSON.stringify(value)});
const status = document.getElementById('status');
const prose = 'prose' in document.body.dataset;
const worker = new Worker(new URL('./worker.js', import.meta.url), {type: 'module'});
const answers = new Map();
let nextId = 1;
const ask = (message) => new Promise((resolve) => {
  const id = nextId++;
  answers.set(id, resolve);
  worker.postMessage({id, ...message});
});
worker.addEventListener('message', ({data}) => {
  answers.get(data.id)(data);
  answers.delete(data.id);
});

// Resolves with the number of files the service worker cached.
const cacheApp = async () => {
  if (!('serviceWorker' in navigator)) return 0;
  await navigator.serviceWorker.register('/sw.js');
  await navigator.serviceWorker.ready;
  const cache = await caches.open('app-v1');
  return (await cache.keys()).length;
};

const main = async () => {
  const [{text}, cached] = await Promise.all([ask({kind: 'document', lines: 3000}), cacheApp()]);
  let counting = 0;
  const view = new EditorView({
    doc: text,
    parent: document.getElementById('editor'),
    extensions: [
      basicSetup,
      javascript(),
      prose ? EditorView.contentAttributes.of({spellcheck: 'true'}) : [],
      EditorView.updateListener.of((update) => {
        if (!update.docChanged) return;
        clearTimeout(counting);
        counting = setTimeout(async () => {
          const doc = update.state.doc.toString();
          const {words} = await ask({kind: 'count', text: doc});
          status.textContent = `${update.state.doc.lines} lines, ${words} words`;
          const typed = doc.indexOf('typed by hand');
          if (typed >= 0) report({typed: doc.slice(typed, doc.indexOf('\n', typed)), words});
        }, 100);
      }),
    ],
  });
  const {words} = await ask({kind: 'count', text});
  status.textContent = `${view.state.doc.lines} lines, ${words} words`;
  report({ready: true, lines: view.state.doc.lines, words, cached, prose});
};

main().catch((error) => report({error: String(error)}));
