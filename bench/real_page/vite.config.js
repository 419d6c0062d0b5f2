import {defineConfig} from 'vite';

// precache.json: every file of the build, for the service worker to cache.
const precacheList = {
  name: 'precache-list',
  generateBundle(_, bundle) {
    const files = Object.keys(bundle).filter((name) => !name.endsWith('.map') && name !== 'index.html');
    this.emitFile({type: 'asset', fileName: 'precache.json', source: JSON.stringify(files.sort())});
  },
};

export default defineConfig({
  plugins: [precacheList],
  worker: {format: 'es'},
  // The editor and its language are one chunk of about 500 kB, as in a real page.
  build: {outDir: 'dist', emptyOutDir: true, chunkSizeWarningLimit: 1024},
});
