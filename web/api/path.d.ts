/** The well-known folders by number. */
export declare const BaseDirectory: {
  readonly Audio: 1; readonly Cache: 2; readonly Config: 3; readonly Data: 4; readonly LocalData: 5;
  readonly Document: 6; readonly Download: 7; readonly Picture: 8; readonly Public: 9; readonly Video: 10;
  readonly Resource: 11; readonly Temp: 12; readonly AppConfig: 13; readonly AppData: 14;
  readonly AppLocalData: 15; readonly AppCache: 16; readonly AppLog: 17; readonly Desktop: 18;
  readonly Executable: 19; readonly Font: 20; readonly Home: 21; readonly Runtime: 22; readonly Template: 23;
};
export type BaseDirectory = (typeof BaseDirectory)[keyof typeof BaseDirectory];

// Path arithmetic on text, as Node's path.posix does it; nothing touches the disk.
/** "b" for ("/a/b.txt", ".txt"); "b.txt" without `ext`; "" for "/". */
export function basename(path: string, ext?: string): Promise<string>;
/** "/a" for "/a/b.txt"; "." for "b.txt"; "/" for "/". */
export function dirname(path: string): Promise<string>;
/** ".txt" for "b.txt"; "" for ".bashrc" and "b". */
export function extname(path: string): Promise<string>;
export function isAbsolute(path: string): Promise<boolean>;
/** Applies "." and ".." and folds repeated "/"; keeps a trailing "/". */
export function normalize(path: string): Promise<string>;
/** The parts joined with "/" and normalized; "." for none. */
export function join(...paths: string[]): Promise<string>;
/** The absolute path the parts name, right to left, against the app's working folder. */
export function resolve(...paths: string[]): Promise<string>;

/**
 * The absolute path of a well-known folder (with `path` appended). The
 * "App…" folders are the application's own, named by its identifier. Fails
 * with "the folder $NAME is not defined on this system" for a folder this
 * system does not have (an unconfigured Music folder, no runtime folder).
 */
export function resolveDirectory(directory: BaseDirectory, path?: string): Promise<string>;
export function homeDir(): Promise<string>;
export function documentDir(): Promise<string>;
export function downloadDir(): Promise<string>;
export function desktopDir(): Promise<string>;
export function tempDir(): Promise<string>;
export function appConfigDir(): Promise<string>;
export function appDataDir(): Promise<string>;
export function appCacheDir(): Promise<string>;
/** The application's log folder: on Linux `$XDG_STATE_HOME/<identifier>` (`~/.local/state/<identifier>` by default). */
export function appLogDir(): Promise<string>;
