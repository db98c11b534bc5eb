// The workspace's protocol: its form (number, date, workshop), drawing a
// number, saving it into the journal, and the print and the workbook, each
// of which first saves the protocol unless the shown content is saved
// already (once per content and number). Failures are kept for the panel
// to show beside its buttons.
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
  busy: ProtocolBusy;
  /** The journal's number when the shown content is saved; null when it is not. */
  savedNo: string | null;
  /** The last failure of the protocol's actions; empty when the last one went through. */
  error: string;
  drawNumber: () => void;
  saveNow: () => Promise<void>;
  /** Forgets the saved protocol and its number: the next batch gets its own. */
  reset: () => void;
  print: () => Promise<void>;
  exportXlsx: () => Promise<void>;
}

export type ProtocolBusy = "save" | "pdf" | "xlsx" | null;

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
  const [busy, setBusy] = useState<ProtocolBusy>(null);
  const [error, setError] = useState("");
  const saved = useRef<SavedProtocol | null>(null);
  // What the saved protocol shows, compared by reference: no grid is read per keystroke.
  const [savedFor, setSavedFor] = useState<{ cells: readonly string[]; batchNo: string; bins: number; no: string }>();
  const { study, content } = src;
  const signature = (no: string) => `${JSON.stringify(content.cells)}|${study.batchNo}|${content.bins}|${no}`;
  const savedNo =
    savedFor !== undefined &&
    savedFor.cells === content.cells &&
    savedFor.batchNo === study.batchNo &&
    savedFor.bins === content.bins &&
    savedFor.no === form.protocolNo
      ? savedFor.no
      : null;

  function drawNumber() {
    nextProtocolNo(api, "SPC", form.workshop).then(
      (no) => {
        setForm((f) => ({ ...f, protocolNo: no }));
        setError("");
      },
      (e: unknown) => setError(T.numberFailed(errorMessage(e))),
    );
  }

  /** The protocol, saved once per content and number; null when saving failed (nothing is printed or exported). */
  async function save(): Promise<Snapshot | null> {
    const ch = study.selection.characteristic;
    setError("");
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
      if (out != null) {
        const no = out.snapshot.meta.protocolNo;
        setSavedFor({ cells: content.cells, batchNo: study.batchNo, bins: content.bins, no });
        if (out.record !== null) {
          setForm((f) => ({ ...f, protocolNo: no }));
          src.onSaved(no);
        }
      }
      return out?.snapshot ?? null;
    } catch (e) {
      setError(T.protocolNotSaved(errorMessage(e)));
      return null;
    }
  }

  async function saveNow() {
    setBusy("save");
    try {
      await save();
    } finally {
      setBusy(null);
    }
  }

  async function print() {
    setBusy("pdf");
    try {
      const s = await save();
      if (s !== null && !printProtocol(savedCopy(s), src.images())) {
        setError(T.printBlocked);
      }
    } catch (e) {
      setError(T.printFailed(errorMessage(e)));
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
      setError(T.xlsxFailed(errorMessage(e)));
    } finally {
      setBusy(null);
    }
  }

  function reset() {
    saved.current = null;
    setSavedFor(undefined);
    setForm((f) => ({ ...f, protocolNo: "" }));
    setError("");
  }

  return { form, setForm, busy, savedNo, error, drawNumber, saveNow, reset, print, exportXlsx };
}
