// The page API package: its version is the app's, every module is exported
// with its types, npm packs exactly the modules, their types and the README,
// and the package's contents never change under a version already recorded
// (a lock file's integrity would no longer match what npm fetches).
//
//   node check_package.mjs <web/api folder> <app version>
//   node check_package.mjs <web/api folder> <app version> --record
//     records the contents of a new version in fingerprint.json beside this
//     script; it refuses to record changed contents under the recorded version.
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { strict as assert } from 'node:assert';

const [folder, version, mode] = process.argv.slice(2);
const pkg = JSON.parse(readFileSync(`${folder}/package.json`, 'utf8'));
assert.equal(pkg.version, version, 'the package version follows the app version');

const modules = readdirSync(folder).filter((f) => f.endsWith('.js')).map((f) => f.slice(0, -3)).sort();
for (const name of modules) {
  assert.deepEqual(pkg.exports[`./${name}.js`], { types: `./${name}.d.ts`, default: `./${name}.js` }, name);
  readFileSync(`${folder}/${name}.d.ts`);  // every module is typed
}
const [packed] = JSON.parse(execFileSync('npm', ['pack', '--dry-run', '--json'], { cwd: folder, encoding: 'utf8' }));
const files = packed.files.map((f) => f.path).sort();
const expected = ['README.md', 'package.json', ...modules.flatMap((m) => [`${m}.d.ts`, `${m}.js`])].sort();
assert.deepEqual(files, expected);

// The contents as a page gets them: every packed file, package.json without its version.
const fingerprint = (read) =>
  createHash('sha256')
    .update(files.map((f) => `${f}\0${f === 'package.json' ? JSON.stringify({ ...JSON.parse(read(f)), version: '' }) : read(f)}\0`).join(''))
    .digest('hex');
const read = (f) => readFileSync(join(folder, f), 'utf8');
const contents = fingerprint(read);
assert.notEqual(fingerprint((f) => read(f) + (f === 'fs.d.ts' ? ' ' : '')), contents, 'one byte more is another fingerprint');

const recordPath = join(dirname(fileURLToPath(import.meta.url)), 'fingerprint.json');
const recorded = JSON.parse(readFileSync(recordPath, 'utf8'));
const record = `node tests/page_api/check_package.mjs web/api <the new version> --record`;
if (mode === '--record') {
  assert.ok(version !== recorded.version || contents === recorded.sha256,
            `the package's contents changed under ${version}, which was released with other contents: raise the version first`);
  writeFileSync(recordPath, JSON.stringify({ version, sha256: contents }, null, 2) + '\n');
  console.log(`recorded ${version}: ${contents}`);
} else {
  assert.equal(version, recorded.version,
               `version ${version} is not recorded: once its contents are final, record them (${record})`);
  assert.equal(contents, recorded.sha256,
               `the page API's contents changed under version ${version}: raise the app's version (project VERSION in ` +
               `CMakeLists.txt; a new function the minor part, a changed or removed one the major part), then ${record}`);
  console.log(`${packed.id}: ${modules.length} modules, each with its types; contents as recorded for ${version}`);
}
