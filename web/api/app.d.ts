/** The product name from the configuration, e.g. "ZORVA Workspace". */
export function getName(): Promise<string>;
/** The application's version, MAJOR.MINOR.PATCH[-pre][+build]. */
export function getVersion(): Promise<string>;
/** The application's identifier, e.g. "com.zorva.workspace". */
export function getIdentifier(): Promise<string>;
/** The version of the desktop shell the application runs on. */
export function getShellVersion(): Promise<string>;
/** How the running binary was installed: "deb" for the Debian package, null for a build tree. */
export function getBundleType(): Promise<'deb' | null>;
/**
 * Calls `handler` with the new theme whenever the system's light/dark
 * preference changes. Resolves with a function that stops listening.
 */
export function onThemeChanged(handler: (theme: 'light' | 'dark') => void): Promise<() => void>;

/**
 * What a launch asked the app to open. A path comes with its file URL, which
 * names a file whose name is not UTF-8 exactly (the path shows it with
 * U+FFFD); either may be passed to the file-system functions. A path that
 * does not exist yet is "missing": the page may make it.
 */
export type LaunchRequest =
  | { kind: 'file' | 'folder' | 'missing'; path: string; url: string }
  | { kind: 'url'; url: string };
/**
 * Takes the requests waiting for the page: each reaches the page once. The
 * files and folders among them are in the file scope already (a folder with
 * everything below it). A `zorva-workspace:` URL is text: nothing loads it.
 */
export function launchRequests(): Promise<LaunchRequest[]>;
/**
 * Calls `handler` with what the app was started with, and whenever a later
 * launch hands the running app more. Resolves with a function that stops listening.
 */
export function onLaunchRequests(handler: (requests: LaunchRequest[]) => void): Promise<() => void>;
