// The printed protocol and the workbook of any protocol, from the screen
// that saved it or from the journal.
import { saveBlob, type ApiClient } from "../../api/client";
import { protocolWorkbook } from "../../api/report";
import { openPrint, protocolPrintHtml } from "../print";
import type { PrintImages } from "../print/types";
import type { Snapshot } from "../snapshot";
import { copySnapshot, workbookRequest, type ProtocolCopy } from "./workbook";

/** The copy of a protocol a screen has just saved (its meta carries the journal's number). */
export function savedCopy(s: Snapshot): ProtocolCopy {
  return { snapshot: s, protocolNo: s.meta.protocolNo, paramName: s.paramName };
}

/** Opens the printed protocol; false when the browser blocked its window. */
export function printProtocol(c: ProtocolCopy, images: PrintImages): boolean {
  return openPrint(protocolPrintHtml(copySnapshot(c), images, c.mark));
}

/** Builds the protocol's workbook and saves it under its file name. */
export async function exportWorkbook(api: ApiClient, c: ProtocolCopy, images: PrintImages): Promise<void> {
  const req = workbookRequest(c, images);
  saveBlob(await protocolWorkbook(api, req.kind, req.body), req.fileName);
}
