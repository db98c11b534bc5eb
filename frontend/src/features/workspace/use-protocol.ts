// The workspace's protocol: its form (number, date, workshop), drawing a
// number, and the print and the workbook, each of which first saves the
// protocol into the journal (once per content and number).
import { useRef, useState } from "react";
import { errorMessage, type ApiClient } from "../../api/client";
import { nextProtocolNo } from "../../api/protocols";
import { todayText } from "../../lib/dates";
import type { PrintImages } from "../../lib/print/types";
import { exportWorkbook, printProtocol, savedCopy } from "../../lib/protocol/output";
import { saveOnce, type SavedProtocol } from "../../lib/protocol/save";
import type { Snapshot } from "../../lib/snapshot";
import { workspaceSnapshot, type ProtocolForm, type WorkspaceStudy } from "./protocol-snapshot";
import { T } from "./texts";

export interface ProtocolOutput {
  form: ProtocolForm;
  setForm: (f: ProtocolForm) => void;
  busy: "pdf" | "xlsx" | null;
  drawNumber: () => void;
  print: () => Promise<void>;
  exportXlsx: () => Promise<void>;
}

export interface ProtocolSource {
  /** The study on screen with everything but the form. */
  study: Omit<WorkspaceStudy, "form">;
  /** The grid's content the protocol is the result of. */
  content: { cells: readonly string[]; bins: number };
  draftId: () => number | null;
  images: () => PrintImages;
  /** The protocol was saved into the journal under this number. */
  onSaved: (protocolNo: string) => void;
}

export function useProtocolOutput(api: ApiClient, workshop: string, src: ProtocolSource): ProtocolOutput {
  const [form, setForm] = useState<ProtocolForm>({ protocolNo: "", date: todayText(), workshop });
  const [busy, setBusy] = useState<"pdf" | "xlsx" | null>(null);
  const saved = useRef<SavedProtocol | null>(null);

  function drawNumber() {
    nextProtocolNo(api, "SPC", form.workshop).then(
      (no) => setForm((f) => ({ ...f, protocolNo: no })),
      (e: unknown) => window.alert(T.numberFailed(errorMessage(e))),
    );
  }

  /** The protocol, saved once per content and number; null when saving failed (nothing is printed or exported). */
  async function save(): Promise<Snapshot | null> {
    const { study, content } = src;
    const ch = study.selection.characteristic;
    const signature = (no: string) => `${JSON.stringify(content.cells)}|${study.batchNo}|${content.bins}|${no}`;
    try {
      const out = await saveOnce(api, saved, {
        signature,
        protocolNo: form.protocolNo,
        build: async () => {
          const snapshot = workspaceSnapshot({ ...study, form });
          if (snapshot === null) {
            return null;
          }
          return {
            protocolNo: snapshot.meta.protocolNo,
            workshop: form.workshop,
            characteristicId: ch.id,
            sessionId: src.draftId(),
            userId: study.user.id,
            paramName: ch.name,
            partName: study.selection.product.name,
            operator: study.user.name,
            batchNo: study.batchNo,
            snapshot,
          };
        },
      });
      if (out?.record != null) {
        const no = out.record.protocolNo;
        setForm((f) => ({ ...f, protocolNo: no }));
        src.onSaved(no);
      }
      return out?.snapshot ?? null;
    } catch (e) {
      window.alert(T.protocolNotSaved(errorMessage(e)));
      return null;
    }
  }

  async function print() {
    setBusy("pdf");
    try {
      const s = await save();
      if (s !== null && !printProtocol(savedCopy(s), src.images())) {
        window.alert(T.printBlocked);
      }
    } catch (e) {
      window.alert(T.printFailed(errorMessage(e)));
    } finally {
      setBusy(null);
    }
  }

  async function exportXlsx() {
    setBusy("xlsx");
    try {
      const s = await save();
      if (s !== null) {
        await exportWorkbook(api, savedCopy(s), src.images());
      }
    } catch (e) {
      window.alert(T.xlsxFailed(errorMessage(e)));
    } finally {
      setBusy(null);
    }
  }

  return { form, setForm, busy, drawNumber, print, exportXlsx };
}
