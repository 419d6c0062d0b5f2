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
