// The notes above the results: what was left out or went wrong, each with
// its kind, so that its look does not depend on its wording.

/** info: a state or the next step (neutral); warning: something was left out or is doubtful; error: a failure. */
export type NoteKind = "info" | "warning" | "error";

export interface Note {
  kind: NoteKind;
  text: string;
  /** Notes of one slot replace each other (the last saved protocol). */
  slot?: string;
}

export const infoNote = (text: string): Note => ({ kind: "info", text });
export const warningNote = (text: string): Note => ({ kind: "warning", text });
export const errorNote = (text: string): Note => ({ kind: "error", text });

/** The list with the note added last: a note of the same text or slot goes. */
export function withNote(notes: readonly Note[], note: Note): Note[] {
  return [...notes.filter((n) => n.text !== note.text && (note.slot === undefined || n.slot !== note.slot)), note];
}
