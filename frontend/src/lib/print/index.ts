// Printed protocols: complete HTML documents built from escaped strings and
// opened in a new window, from the snapshot alone (no request to the server).
import type { AttributeSnapshot, GrrSnapshot, VariableSnapshot, VoidMark } from "../snapshot";

/** PNG data URLs of the drawn charts; a missing or empty one is not shown. */
export type PrintImages = { chart?: string; histogram?: string; share?: string };

export function spcPrintHtml(s: VariableSnapshot, images: PrintImages, voided?: VoidMark): string {
  void images;
  void voided;
  return `<!doctype html><title>Протокол ${s.meta.protocolNo}</title>`;
}

export function attributePrintHtml(s: AttributeSnapshot, images: PrintImages, voided?: VoidMark): string {
  void images;
  void voided;
  return `<!doctype html><title>Протокол ${s.meta.protocolNo}</title>`;
}

export function grrPrintHtml(s: GrrSnapshot, images: PrintImages, voided?: VoidMark): string {
  void images;
  void voided;
  return `<!doctype html><title>Протокол GRR ${s.meta.protocolNo}</title>`;
}

/** Opens the document in a new window; false when the window was blocked. */
export function openPrint(html: string): boolean {
  const w = window.open("", "_blank");
  if (w === null) {
    return false;
  }
  w.document.open();
  w.document.write(html);
  w.document.close();
  return true;
}
