// Paths as text, and the user's well-known folders.
//
//   import { homeDir, join, BaseDirectory, resolveDirectory } from './path.js';
//   const notes = await join(await homeDir(), 'notes');

import { invoke } from './zorva.js';

/** The well-known folders by number, as resolveDirectory and the file-system service take them. */
export const BaseDirectory = Object.freeze({
  Audio: 1, Cache: 2, Config: 3, Data: 4, LocalData: 5, Document: 6, Download: 7, Picture: 8, Public: 9,
  Video: 10, Resource: 11, Temp: 12, AppConfig: 13, AppData: 14, AppLocalData: 15, AppCache: 16, AppLog: 17,
  Desktop: 18, Executable: 19, Font: 20, Home: 21, Runtime: 22, Template: 23,
});

export const basename = (path, ext) => invoke('plugin:path|basename', ext === undefined ? { path } : { path, ext });
export const dirname = (path) => invoke('plugin:path|dirname', { path });
export const extname = (path) => invoke('plugin:path|extname', { path });
export const isAbsolute = (path) => invoke('plugin:path|is_absolute', { path });
export const normalize = (path) => invoke('plugin:path|normalize', { path });
export const join = (...paths) => invoke('plugin:path|join', { paths });
export const resolve = (...paths) => invoke('plugin:path|resolve', { paths });

/** The folder `directory` (a BaseDirectory), with `path` appended when given. */
export const resolveDirectory = (directory, path) =>
  invoke('plugin:path|resolve_directory', path === undefined ? { directory } : { directory, path });

export const homeDir = () => resolveDirectory(BaseDirectory.Home);
export const documentDir = () => resolveDirectory(BaseDirectory.Document);
export const downloadDir = () => resolveDirectory(BaseDirectory.Download);
export const desktopDir = () => resolveDirectory(BaseDirectory.Desktop);
export const tempDir = () => resolveDirectory(BaseDirectory.Temp);
export const appConfigDir = () => resolveDirectory(BaseDirectory.AppConfig);
export const appDataDir = () => resolveDirectory(BaseDirectory.AppData);
export const appCacheDir = () => resolveDirectory(BaseDirectory.AppCache);
export const appLogDir = () => resolveDirectory(BaseDirectory.AppLog);
