/**
 * Releases the handle `rid` of this page now. Fails with "resource id <rid>
 * is not open in this page" for a handle this page does not hold (closed
 * already, or another page's).
 */
export function close(rid: number): Promise<null>;
