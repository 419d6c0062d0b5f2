export type MessageKind = 'info' | 'warning' | 'error';

/**
 * The buttons of a message dialog. The answer is the pressed button: "Ok",
 * "Cancel", "Yes", "No", or a custom label. Escape and the window's close
 * button give the cancelling button's answer: "Cancel"; "No" where there is
 * no Cancel; the only button of "Ok" and OkCustom.
 */
export type MessageButtons =
  | 'Ok' | 'OkCancel' | 'YesNo' | 'YesNoCancel'
  | { OkCustom: string }
  | { OkCancelCustom: [string, string] }
  | { YesNoCancelCustom: [string, string, string] };

export interface MessageOptions {
  title?: string;
  /** "warning" or "error" in any case; anything else is information. */
  kind?: MessageKind | string;
  /** Relabels the OK button of "Ok" and "OkCancel"; its answer stays "Ok". */
  okButtonLabel?: string;
  buttons?: MessageButtons;
}
export function message(text: string, options?: MessageOptions): Promise<string>;

export function ask(text: string, options?: { title?: string; kind?: string; yesButtonLabel?: string; noButtonLabel?: string }): Promise<boolean>;
export function confirm(text: string, options?: { title?: string; kind?: string; okButtonLabel?: string; cancelButtonLabel?: string }): Promise<boolean>;

/** Shown as a filter the user can switch to; extensions without the dot ("*" for any). */
export interface FileFilter { name: string; extensions: string[]; }

export interface OpenOptions {
  title?: string;
  filters?: FileFilter[];
  multiple?: boolean;
  /** Choose folders instead of files. */
  directory?: boolean;
  /** A folder to start in, or a file to preselect in its folder. */
  defaultPath?: string;
  /**
   * A chosen folder admits everything below it to the file-system service
   * (names starting with "." excepted); otherwise its direct entries only.
   */
  recursive?: boolean;
  /** Default true. */
  canCreateDirectories?: boolean;
  /** Accepted for pages written for other desktops; GTK's chooser has no such modes. */
  pickerMode?: 'document' | 'media' | 'image' | 'video';
  /** Accepted; files are always used in place here. */
  fileAccessMode?: 'copy' | 'scoped';
}
/**
 * null when cancelled; the path, or with `multiple` always a list. What is
 * chosen becomes usable by the file-system service before this resolves.
 */
export function open(options: OpenOptions & { multiple: true }): Promise<string[] | null>;
export function open(options?: OpenOptions & { multiple?: false }): Promise<string | null>;
/** `multiple` known only when the page runs: either answer. */
export function open(options: OpenOptions): Promise<string | string[] | null>;

export interface SaveOptions {
  title?: string;
  filters?: FileFilter[];
  /** A folder to start in, or a path: its folder and the suggested name. */
  defaultPath?: string;
  canCreateDirectories?: boolean;
}
/** null when cancelled, else the path (the user has agreed to replace an existing file). */
export function save(options?: SaveOptions): Promise<string | null>;
