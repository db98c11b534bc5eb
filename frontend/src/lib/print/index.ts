// Printed protocols: complete HTML documents built from escaped strings from
// the snapshot alone (no request to the server), opened in a new window.
import {
  snapshotKind,
  type AttributeSnapshot,
  type GrrSnapshot,
  type Snapshot,
  type VariableSnapshot,
  type VoidMark,
} from "../snapshot";
import { attributePrintHtml } from "./attribute";
import { CLOSE_BUTTON_ID, PRINT_BUTTON_ID } from "./frame";
import { grrPrintHtml } from "./grr";
import { spcPrintHtml } from "./spc";
import type { PrintImages } from "./types";
import { verificationPrintHtml } from "./verification";

export type { PrintImages };
export { attributePrintHtml, grrPrintHtml, spcPrintHtml, verificationPrintHtml };

/**
 * The printed protocol of any snapshot: the gauge R&R, the attribute or the
 * SPC print. Images: the chart pair and histogram of a variable chart, the
 * attribute chart; a gauge study has none.
 */
export function protocolPrintHtml(s: Snapshot, images: PrintImages, voided?: VoidMark): string {
  switch (snapshotKind(s)) {
    case "grr":
      return grrPrintHtml(s as GrrSnapshot, images, voided);
    case "attribute":
      return attributePrintHtml(s as AttributeSnapshot, images, voided);
    case "variable":
      return spcPrintHtml(s as VariableSnapshot, images, voided);
  }
}

/** The print dialog opens this long after the page has loaded. */
export const PRINT_DELAY_MS = 250;

/**
 * Opens the document in a new window, wires its toolbar and opens the print
 * dialog 250 ms after the page (with its pictures) has loaded. The window
 * runs no script of its own (the program's pages allow only its own script
 * files), so this page's script does the wiring. Returns false when the
 * browser blocked the window.
 */
export function openPrint(html: string): boolean {
  const w = window.open("", "_blank");
  if (w === null) {
    return false;
  }
  const doc = w.document;
  doc.open();
  doc.write(html);
  doc.close();
  doc.getElementById(PRINT_BUTTON_ID)?.addEventListener("click", () => w.print());
  doc.getElementById(CLOSE_BUTTON_ID)?.addEventListener("click", () => w.close());
  const armPrint = () => {
    w.setTimeout(() => w.print(), PRINT_DELAY_MS);
  };
  if (doc.readyState === "complete") {
    armPrint();
  } else {
    w.addEventListener("load", armPrint, { once: true });
  }
  return true;
}
