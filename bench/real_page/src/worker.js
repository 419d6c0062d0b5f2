// The page's module worker: makes the editor's document and counts words.
const words = ['value', 'index', 'folder', 'entry', 'result', 'watch', 'change', 'name', 'path', 'size'];

const makeDocument = (lines) => {
  const out = [];
  for (let i = 0; i < lines; ++i) {
    const a = words[i % words.length], b = words[(i * 7) % words.length];
    out.push(
        i % 10 === 0 ? `// Section ${i / 10}: the ${a} of each ${b}` :
                       `  const ${a}${i} = ${b}s.filter((${b}) => ${b}.${a} > ${i}).length; // ${a} ${b}`);
  }
  return out.join('\n');
};

const countWords = (text) => (text.match(/[A-Za-z]+/g) || []).length;

self.addEventListener('message', ({data}) => {
  if (data.kind === 'document')
    self.postMessage({id: data.id, text: makeDocument(data.lines)});
  else if (data.kind === 'count')
    self.postMessage({id: data.id, words: countWords(data.text)});
});
