import { isDesktop, recoveredFrom } from '../api/zorva.js';
import * as app from '../api/app.js';
import * as paths from '../api/path.js';
import * as win from '../api/window.js';
import { toggleDevtools } from '../api/webview.js';
import * as dialog from '../api/dialog.js';
import { onFileDrop, startDrag } from '../api/drop.js';
import * as fs from '../api/fs.js';
import * as workspace from '../api/workspace.js';
import { Menu, Submenu, MenuItem, IconMenuItem, PredefinedMenuItem, onMenuEvent } from '../api/menu.js';
import { Image } from '../api/image.js';
import { TrayIcon, onTrayEvent } from '../api/tray.js';

/** The page's own elements, by id (typed loosely: each is a known kind of element). @type {(id: string) => any} */
const $ = (id) => document.getElementById(id);
let folder = '';
let selected = null;
let openFile = null;
let unsaved = false;  // the editor holds changes not yet written
// A copy of the editor's unsaved text, in the session's storage, which
// outlives the page's process: a page brought back after it ended offers
// the text back.
const kUnsavedCopy = 'zorva-demo-unsaved';
let copyTimer = null;
function keepCopy() {
  clearTimeout(copyTimer);
  try {
    if (unsaved && openFile) sessionStorage.setItem(kUnsavedCopy, JSON.stringify({ path: openFile, text: $('content').value }));
    else sessionStorage.removeItem(kUnsavedCopy);
  } catch {
    // Over the storage's quota: no copy, as without one.
  }
}

// How the browser reaches files: one shape for both stacks, listing
// workspace.FileEntry. At first through the program's own commands
// (workspace.js: any path this page names); once the user has opened a
// folder (Open folder…) or dropped one, through the file-system service
// (fs.js), which admits only what the user handed over: a path outside it
// fails with "forbidden path: …", shown as status.
/**
 * @typedef {{
 *   list: (path: string) => Promise<import('../api/workspace.js').FileEntry[]>,
 *   read: (path: string) => Promise<Uint8Array>,
 *   write: (path: string, bytes: Uint8Array) => Promise<unknown>,
 *   makeFolder: (path: string) => Promise<unknown>,
 *   rename: (from: string, to: string) => Promise<unknown>,
 *   remove: (path: string) => Promise<unknown>,
 * }} Files
 */
/** @type {Files} */
const ownCommands = {
  list: workspace.readDir,
  read: workspace.readFile,
  write: workspace.writeFile,
  makeFolder: workspace.createDirectory,
  rename: workspace.renamePath,
  remove: workspace.deletePath,
};
/** @type {Files} */
const fileService = {
  // One call for the whole listing, sizes included.
  list: async (path) => (await fs.readDir(path, { metadata: true })).map((entry) => {
    const full = (path.endsWith('/') ? path : path + '/') + entry.name;
    const dot = entry.name.lastIndexOf('.');
    return { name: entry.name, path: full, is_dir: entry.isDirectory,
             size: entry.isFile && entry.metadata ? entry.metadata.size : 0,
             extension: entry.isFile && dot > 0 ? entry.name.slice(dot + 1) : '' };
  }),
  read: (path) => fs.readFile(path),
  write: (path, bytes) => fs.writeFile(path, bytes),
  makeFolder: (path) => fs.mkdir(path),
  rename: (from, to) => fs.rename(from, to),
  remove: (path) => fs.remove(path, { recursive: true }),
};
/** @type {Files} */
let files = ownCommands;
const watched = new Set();

function status(text, error = false) {
  $('status').textContent = text;
  $('status').className = error ? 'error' : '';
}

async function attempt(action) {
  try {
    return await action();
  } catch (error) {
    status(String(error), true);
    return undefined;
  }
}

function showMarkers() {
  const markers = { __ZORVA_DESKTOP__: window.__ZORVA_DESKTOP__, __ZORVA_NATIVE__: window.__ZORVA_NATIVE__, __ZORVA_PLATFORM__: window.__ZORVA_PLATFORM__ };
  $('markers').replaceChildren(...Object.entries(markers).flatMap(([name, value]) => {
    const dt = document.createElement('dt'); dt.textContent = name;
    const dd = document.createElement('dd'); dd.textContent = JSON.stringify(value) ?? 'undefined';
    return [dt, dd];
  }));
}

function parentOf(path) {
  const trimmed = path.replace(/\/+$/, '');
  const cut = trimmed.lastIndexOf('/');
  return cut <= 0 ? '/' : trimmed.slice(0, cut);
}

// Live updates follow only a folder the user opened (the dialog, a drop, the
// location bar), never the home folder shown at start: a watch is recursive,
// and one on the home folder would take a kernel watch for every folder below
// it, which the user's other programs then lack.
// A refresh after a change (`quiet`) keeps the status line: it still says
// what the user last did ("Saved …"), which the change came from.
async function list(path, { opened = false, quiet = false } = {}) {
  const entries = await attempt(() => files.list(path));
  if (!entries) return;
  folder = path;
  $('path').value = path;
  // The title bar names the folder shown, as a file manager's does.
  win.setTitle(`${path.replace(/\/+$/, '').split('/').pop() || '/'} \u2014 ZORVA Workspace`).catch(() => {});
  selected = null;
  updateButtons();
  const rows = entries.map((entry) => {
    const row = document.createElement('tr');
    for (const text of [entry.name + (entry.is_dir ? '/' : ''), entry.is_dir ? '' : entry.size, entry.is_dir ? 'folder' : entry.extension || 'file']) {
      const cell = document.createElement('td'); cell.textContent = text; row.append(cell);
    }
    row.addEventListener('click', () => {
      document.querySelectorAll('tr.selected').forEach((r) => r.classList.remove('selected'));
      row.classList.add('selected');
      selected = entry;
      updateButtons();
    });
    row.addEventListener('dblclick', () => (entry.is_dir ? list(entry.path) : open(entry.path)));
    row.addEventListener('pointerdown', (e) => { pressed = e.button === 0 ? { x: e.clientX, y: e.clientY, entry } : null; });
    return row;
  });
  $('entries').tBodies[0].replaceChildren(...rows);
  if (!quiet) status(`${entries.length} entries in ${path}`);
  if (opened && $('live').checked && !watched.has(path)) {
    if (await attempt(() => workspace.watchDirectory(path, showChange))) watched.add(path);
  }
}

// One change a watch reported: logged, and the listing refreshed when it
// happened directly inside the folder shown. Changes of hidden names are
// passed over, as the listing passes over hidden entries: a save writes its
// new content under a hidden name first, so each save shows as one change,
// the rename to the file's own name.
function showChange(change) {
  if (change.paths.length > 0 && change.paths.every((p) => /(^|\/)\.[^/]*$/.test(p))) return;
  const item = document.createElement('li');
  item.textContent = `${change.kind} ${change.paths.join(', ')}`;
  $('changes').prepend(item);
  while ($('changes').children.length > 50) $('changes').lastChild.remove();
  if (change.paths.length === 0 || change.paths.some((p) => parentOf(p) === folder.replace(/\/+$/, '') || p === folder)) {
    clearTimeout(refresh);
    refresh = setTimeout(() => list(folder, { quiet: true }), 50);
  }
}

async function open(path) {
  const bytes = await attempt(() => files.read(path));
  if (!bytes) return;
  openFile = path;
  $('file-name').textContent = path;
  $('content').value = new TextDecoder().decode(bytes);
  $('content').disabled = false;
  $('save').disabled = false;
  $('save-as').disabled = false;
  unsaved = false;
  keepCopy();
  status(`Opened ${path} (${bytes.length} bytes)`);
}

async function save(path = openFile) {
  const bytes = new TextEncoder().encode($('content').value);
  if ((await attempt(() => files.write(path, bytes))) !== null) return;
  openFile = path;
  $('file-name').textContent = path;
  unsaved = false;
  keepCopy();
  status(`Saved ${path}`);
}

async function saveAs() {
  const path = await attempt(() => dialog.save({ title: 'Save as', defaultPath: openFile ?? folder,
    filters: [{ name: 'Text', extensions: ['txt', 'md'] }, { name: 'All files', extensions: ['*'] }] }));
  if (path) save(path);
}

async function openFolder() {
  const chosen = await attempt(() => dialog.open({ directory: true, recursive: true, title: 'Open folder', defaultPath: folder }));
  if (!chosen) return;
  files = fileService;
  list(chosen, { opened: true });
  showRecent();
}

// The folders and files the user opened before, this run or an earlier one:
// the shell admits them again without a dialog until they are forgotten.
async function showRecent() {
  const recent = (await attempt(() => fs.remembered())) ?? [];
  $('recent').replaceChildren(...recent.map(({ path, isDirectory }) => {
    const item = document.createElement('li');
    const go = document.createElement('button');
    go.textContent = path + (isDirectory ? '/' : '');
    go.addEventListener('click', () => {
      files = fileService;
      isDirectory ? list(path, { opened: true }) : open(path);
    });
    const forget = document.createElement('button');
    forget.textContent = 'Forget';
    forget.title = 'The app asks again before it opens this';
    forget.addEventListener('click', async () => {
      if ((await attempt(() => fs.forget(path))) !== undefined) status(`Forgot ${path}`);
      showRecent();
    });
    item.append(go, forget);
    return item;
  }));
  $('recent-folders').hidden = recent.length === 0;
}

// A dropped folder is listed, a dropped file opened.
async function dropped({ paths }) {
  if (paths.length === 0) return;
  const [first] = paths;
  files = fileService;
  if ((await attempt(() => fs.stat(first)))?.isDirectory) list(first, { opened: true }); else open(first);
  status(`Dropped ${paths.length} item${paths.length === 1 ? '' : 's'}`);
  showRecent();
}

// What the app was opened with: a folder is listed, a file opened, a path
// that does not exist yet made empty on the first save.
async function opened(requests) {
  const [first] = requests;
  if (first.kind === 'url') {
    status(`Opened with ${first.url}`);
    return;
  }
  files = fileService;
  // A name that is not UTF-8 shows as U+FFFD in the path; its URL names it exactly.
  const path = first.path.includes('\uFFFD') ? first.url : first.path;
  if (first.kind === 'folder') list(path, { opened: true });
  else if (first.kind === 'file') open(path);
  else status(`${first.path} does not exist yet`);
  showRecent();
}

function updateButtons() {
  $('rename').disabled = $('delete').disabled = !selected;
}

const join = (name) => (folder.endsWith('/') ? folder : folder + '/') + name;

async function create(kind) {
  const name = prompt(`Name of the new ${kind}`);
  if (!name) return;
  const done = kind === 'folder'
    ? await attempt(() => files.makeFolder(join(name)))
    : await attempt(() => files.write(join(name), new Uint8Array()));
  if (done === null) list(folder);
}

async function rename() {
  const name = prompt('New name', selected.name);
  if (!name || name === selected.name) return;
  if ((await attempt(() => files.rename(selected.path, join(name)))) === null) list(folder);
}

async function remove() {
  if (!(await dialog.confirm(`Delete ${selected.path}?`, { title: 'Delete', kind: 'warning', okButtonLabel: 'Delete' }))) return;
  if ((await attempt(() => files.remove(selected.path))) === null) list(folder);
}

// The app's identity, and the window's size, scale and theme as they change.
async function showApp() {
  const [name, version, shell, bundle] = await Promise.all(
    [app.getName(), app.getVersion(), app.getShellVersion(), app.getBundleType()]);
  $('app-info').textContent = `${name} ${version} · shell ${shell} · ${bundle ?? 'build tree'}`;
  const showWindow = async (theme) => {
    const [size, scale, monitor] = await Promise.all([win.innerSize(), win.scaleFactor(), win.currentMonitor()]);
    theme ??= await win.theme();
    document.documentElement.dataset.theme = theme;
    $('window-info').textContent = `${size.width}×${size.height} px · scale ${scale} · ${theme}` +
      (monitor ? ` · on ${monitor.name || 'a monitor'} (${monitor.size.width}×${monitor.size.height})` : '');
  };
  let pending = null;
  window.addEventListener('resize', () => { clearTimeout(pending); pending = setTimeout(() => showWindow(), 100); });
  await app.onThemeChanged((theme) => showWindow(theme));
  await showWindow();
  $('maximize').addEventListener('click', () => attempt(() => win.toggleMaximize()));
  $('devtools').addEventListener('click', () => attempt(() => toggleDevtools()));
}

// The app's icon drawn in the page: a folder glyph in the accent colour.
async function appIcon(size = 32) {
  const canvas = new OffscreenCanvas(size, size);
  const g = canvas.getContext('2d');
  g.fillStyle = '#2f6fde';
  g.fillRect(size * 0.1, size * 0.25, size * 0.35, size * 0.15);
  g.fillRect(size * 0.1, size * 0.35, size * 0.8, size * 0.5);
  return Image.new(g.getImageData(0, 0, size, size).data, size, size);
}

// An optional tray icon: a left click brings the window to the front, its
// menu opens a folder or quits.
let trayIcon = null;
async function setTray(wanted) {
  if (!wanted) {
    await trayIcon?.close();
    trayIcon = null;
    return;
  }
  const menu = await Menu.new({ items: [
    await MenuItem.new({ id: 'open-folder', text: 'Open folder…' }),
    await PredefinedMenuItem.new('Separator'), await PredefinedMenuItem.new('Quit')] });
  trayIcon = await TrayIcon.new({ id: 'zorva-workspace', icon: await appIcon(), menu, tooltip: 'ZORVA Workspace',
    title: 'ZORVA Workspace', showMenuOnLeftClick: false });
}

// A menu bar with accelerators, and a context menu on the listed entries.
let contextMenu = null;
async function setUpMenus() {
  const item = (id, text, accelerator) => MenuItem.new({ id, text, ...(accelerator ? { accelerator } : {}) });
  const file = await Submenu.new({ text: '_File', items: [
    await item('open-folder', 'Open folder…', 'CmdOrCtrl+O'), await item('save', 'Save', 'CmdOrCtrl+S'),
    await item('save-as', 'Save as…', 'CmdOrCtrl+Shift+S'), await PredefinedMenuItem.new('Separator'),
    await PredefinedMenuItem.new('Quit')] });
  const edit = await Submenu.new({ text: '_Edit', items: [await PredefinedMenuItem.new('Undo'), await PredefinedMenuItem.new('Redo'),
    await PredefinedMenuItem.new('Separator'), await PredefinedMenuItem.new('Cut'), await PredefinedMenuItem.new('Copy'),
    await PredefinedMenuItem.new('Paste'), await PredefinedMenuItem.new('SelectAll')] });
  const help = await Submenu.new({ text: '_Help', items: [await PredefinedMenuItem.new('About')] });
  // Where macOS wants them; nothing happens on Linux.
  await edit.setAsWindowsMenuForNSApp();
  await help.setAsHelpMenuForNSApp();
  await (await Menu.new({ items: [file, edit, help] })).setAsWindowMenu();
  contextMenu = await Menu.new({ items: [
    await IconMenuItem.new({ id: 'entry-open', text: 'Open', icon: await appIcon(16) }), await item('entry-rename', 'Rename…'),
    await item('entry-delete', 'Delete')] });
  const actions = {
    'open-folder': openFolder, save: () => openFile && save(), 'save-as': () => openFile && saveAs(),
    'entry-open': () => selected && (selected.is_dir ? list(selected.path) : open(selected.path)),
    'entry-rename': () => selected && rename(), 'entry-delete': () => selected && remove(),
  };
  await onMenuEvent(({ id }) => actions[id]?.());
  await onTrayEvent(({ button }) => button === 'Left' && status('Back from the tray.'));
  $('tray').addEventListener('change', () => attempt(() => setTray($('tray').checked)).then(() => {
    $('tray').checked = trayIcon !== null;  // no tray host: the failure is shown and the box unticked
  }));
  $('entries').addEventListener('contextmenu', (/** @type {MouseEvent & {target: Element}} */ e) => {
    const row = e.target.closest('tr');
    if (!row || !row.parentElement.matches('tbody')) return;
    e.preventDefault();
    row.click();  // select it first
    contextMenu.popup({ x: e.clientX, y: e.clientY });
  });
}

function offerUnsavedCopy() {
  const ended = `The page was reloaded after its web process ${recoveredFrom() === 'crashed' ? 'crashed' : 'ended'}.`;
  let copy = null;
  try {
    copy = JSON.parse(sessionStorage.getItem(kUnsavedCopy));
  } catch {
    // No copy, or one that cannot be read.
  }
  if (!copy || typeof copy.path !== 'string' || typeof copy.text !== 'string') return status(ended, true);
  status(`${ended} The unsaved text of ${copy.path} was kept. `, true);
  const restore = document.createElement('button');
  restore.id = 'restore-unsaved';
  restore.textContent = 'Restore it';
  restore.addEventListener('click', async () => {
    await open(copy.path);
    if (openFile !== copy.path) return;
    $('content').value = copy.text;
    unsaved = true;
    keepCopy();
    status(`Restored the unsaved text of ${copy.path}; it is not saved yet.`);
  });
  $('status').append(restore);
}

// A row pressed and carried a few pixels goes out of the window as a file:
// to a file manager, an editor, a mail. Only what the user opened or dropped
// goes (another path is refused, and the status says so); moved away, it
// leaves the listing.
let pressed = null;  // the row the button went down on, and where
function dragRowsOut() {
  document.addEventListener('pointerup', () => { pressed = null; });
  document.addEventListener('pointermove', (e) => {
    if (!pressed || !(e.buttons & 1) || Math.hypot(e.clientX - pressed.x, e.clientY - pressed.y) < 6) return;
    const { entry } = pressed;
    pressed = null;
    attempt(async () => {
      const outcome = await startDrag({ paths: [entry.path], allowMove: true });
      status(`Dragged ${entry.name} out: ${outcome}`);
      if (outcome === 'moved') await list(folder, { quiet: true });
    });
  });
}

let refresh = null;
async function start() {
  showMarkers();
  if (!isDesktop()) {
    status('Not running inside the desktop application: the file browser needs it.', true);
    return;
  }
  // The shell brought the page back after its web process ended: what the
  // page held is gone, but for the copy of the editor's unsaved text.
  if (recoveredFrom()) offerUnsavedCopy();
  $('location').addEventListener('submit', (e) => { e.preventDefault(); list($('path').value, { opened: true }); });
  $('up').addEventListener('click', async () => list(await paths.dirname(folder)));
  $('save').addEventListener('click', () => save());
  $('save-as').addEventListener('click', saveAs);
  $('open-folder').addEventListener('click', openFolder);
  $('content').addEventListener('input', () => {
    unsaved = true;
    clearTimeout(copyTimer);
    copyTimer = setTimeout(keepCopy, 300);
  });
  // Closing the window (or leaving the page) with unsaved edits asks first.
  window.addEventListener('beforeunload', (e) => { if (unsaved) { e.preventDefault(); e.returnValue = ''; } });
  await onFileDrop({
    onEnter: () => document.body.classList.add('dropping'),
    onLeave: () => document.body.classList.remove('dropping'),
    onDrop: (drop) => { document.body.classList.remove('dropping'); dropped(drop); },
  });
  dragRowsOut();
  // A download: the shell asks where to save it, in its native save dialog.
  $('download-listing').addEventListener('click', () => {
    const rows = [...document.querySelectorAll('#entries tbody tr')].map((row) => row.firstChild.textContent);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([JSON.stringify({ folder, entries: rows }, null, 2)], { type: 'application/json' }));
    link.download = 'listing.json';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  });
  $('new-file').addEventListener('click', () => create('file'));
  $('new-folder').addEventListener('click', () => create('folder'));
  $('rename').addEventListener('click', rename);
  $('delete').addEventListener('click', remove);
  await attempt(showApp);
  await attempt(setUpMenus);
  showRecent();
  const initial = new URLSearchParams(location.search).get('path') || (await attempt(paths.homeDir)) || '/';
  await list(initial);
  // Opened from the desktop or a terminal with files, folders or an app URL.
  await attempt(() => app.onLaunchRequests(opened));
}

// The markers are set as the page starts loading; read them once it has.
window.addEventListener('load', start);
