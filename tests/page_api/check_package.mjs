// The page API package: its version is the app's, every module is exported
// with its types, and npm packs exactly the modules and their types.
//
//   node check_package.mjs <web/api folder> <app version>
import { readFileSync, readdirSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { strict as assert } from 'node:assert';

const [folder, version] = process.argv.slice(2);
const pkg = JSON.parse(readFileSync(`${folder}/package.json`, 'utf8'));
assert.equal(pkg.version, version, 'the package version follows the app version');

const modules = readdirSync(folder).filter((f) => f.endsWith('.js')).map((f) => f.slice(0, -3)).sort();
for (const name of modules) {
  assert.deepEqual(pkg.exports[`./${name}.js`], { types: `./${name}.d.ts`, default: `./${name}.js` }, name);
  readFileSync(`${folder}/${name}.d.ts`);  // every module is typed
}
const [packed] = JSON.parse(execFileSync('npm', ['pack', '--dry-run', '--json'], { cwd: folder, encoding: 'utf8' }));
const files = packed.files.map((f) => f.path).sort();
const expected = ['package.json', ...modules.flatMap((m) => [`${m}.d.ts`, `${m}.js`])].sort();
assert.deepEqual(files, expected);
console.log(`${packed.id}: ${modules.length} modules, each with its types`);
