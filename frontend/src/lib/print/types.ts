// What a print is given besides the snapshot.

/** PNG data URLs of the drawn charts; a missing or empty one is not shown. */
export type PrintImages = { chart?: string; histogram?: string; share?: string };
