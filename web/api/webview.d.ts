import type { PhysicalPosition, PhysicalSize } from './window.js';

export interface WebviewInfo { label: string; windowLabel: string; }

export function getAllWebviews(): Promise<WebviewInfo[]>;
/** The web view's top-left corner inside its window's content area. */
export function webviewPosition(label?: string): Promise<PhysicalPosition>;
export function webviewSize(label?: string): Promise<PhysicalSize>;
/**
 * Opens the developer tools, or closes them when open. Fails with "developer
 * tools are not enabled in this build" in a production build.
 */
export function toggleDevtools(label?: string): Promise<null>;
