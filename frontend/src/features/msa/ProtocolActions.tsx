import { useState } from "react";
import { errorMessage } from "../../api/client";
import { useConfig } from "../../api/config-context";
import { useApi } from "../../api/context";
import type { Instrument } from "../../api/instruments";
import { instrumentName } from "../../api/instruments";
import { nextProtocolNo, saveProtocol } from "../../api/protocols";
import type { CurrentUser } from "../../lib/current-user";
import { grrPrintHtml, openPrint } from "../../lib/print";
import { grrSnapshot, protocolMeta, protocolStatus, type GrrSnapshot } from "../../lib/snapshot";
import type { ChartImage } from "./Chart";
import type { CharacteristicChoice, Outcome } from "./GrrTab";
import { T } from "./texts";

export interface StudyObject {
  paramName: string;
  unit: string;
  characteristic: CharacteristicChoice | null;
  instrument: Instrument | null;
}

/** The protocol saved from this screen and what it was saved for. */
export interface SavedProtocol {
  signature: string;
  snapshot: GrrSnapshot;
}

/** Request, parameter, unit, characteristic and instrument: what makes a protocol the same. */
export function protocolSignature(outcome: Outcome, o: StudyObject): string {
  return [
    JSON.stringify(outcome.request),
    o.paramName,
    o.unit,
    o.characteristic?.id ?? "",
    o.instrument?.id ?? "",
  ].join("|");
}

/** "GRR_" + the number, else the parameter, else "protocol", white space as "_". */
export function xlsxFileName(protocolNo: string, paramName: string): string {
  const base = protocolNo.trim() || paramName.trim() || "protocol";
  return `GRR_${base.replace(/\s+/g, "_")}.xlsx`;
}

/** Today as the protocol form writes dates: dd.mm.yyyy. */
function today(): string {
  const d = new Date();
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(d.getDate())}.${two(d.getMonth() + 1)}.${d.getFullYear()}`;
}

interface ActionsProps {
  /** The result on screen; without one nothing can be saved. */
  outcome: Outcome | null;
  object: StudyObject;
  user: CurrentUser;
  saved: { current: SavedProtocol | null };
  /** The share chart's picture for the printed protocol, when drawn. */
  shareImage: ChartImage | null;
}

export function ProtocolActions({ outcome, object, user, saved, shareImage }: ActionsProps) {
  const api = useApi();
  const config = useConfig();
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const named = object.paramName.trim() !== "";
  const ready = outcome !== null && named;

  /** The protocol of the study on screen, saved into the journal once; null when saving failed. */
  async function ensureSaved(): Promise<GrrSnapshot | null> {
    if (outcome === null) {
      return null;
    }
    const signature = protocolSignature(outcome, object);
    if (saved.current?.signature === signature) {
      return saved.current.snapshot;
    }
    const c = object.characteristic;
    const workshop = c?.workshop ?? "";
    let number = "";
    try {
      number = await nextProtocolNo(api, "MSA", workshop);
    } catch (e) {
      console.warn(T.noNumberLog, e);
    }
    const { request, answer } = outcome;
    const meta = protocolMeta(
      {
        protocolNo: number,
        date: today(),
        operator: user.name,
        workshop,
        partName: c?.partName ?? "",
        drawingNo: c?.drawingNo ?? "",
        batchNo: "",
      },
      config,
    );
    const snapshot = grrSnapshot({
      meta,
      paramName: object.paramName.trim(),
      unit: object.unit.trim(),
      method: request.method,
      data: request.data,
      a: request.a,
      b: request.b,
      usl: request.usl,
      lsl: request.lsl,
      instrument: object.instrument === null ? null : instrumentName(object.instrument) || T.noDesignation,
      instrumentVerifiedUntil: object.instrument?.verifiedUntil ?? null,
      result: answer,
      operatorNames: request.operatorNames,
    });
    try {
      const record = await saveProtocol(api, {
        protocolNo: number,
        workshop,
        characteristicId: c?.id ?? null,
        sessionId: null,
        userId: user.id,
        paramName: snapshot.paramName,
        partName: meta.partName,
        operator: user.name,
        batchNo: "",
        status: protocolStatus(snapshot),
        snapshot,
      });
      const stored: GrrSnapshot = { ...snapshot, meta: { ...snapshot.meta, protocolNo: record.protocolNo } };
      saved.current = { signature, snapshot: stored };
      setNote(T.saved(record.protocolNo));
      return stored;
    } catch (e) {
      window.alert(T.notSaved(errorMessage(e)));
      return null;
    }
  }

  async function pdf() {
    setBusy(true);
    try {
      const s = await ensureSaved();
      if (s !== null && !openPrint(grrPrintHtml(s, { share: shareImage?.() }))) {
        window.alert(T.printBlocked);
      }
    } finally {
      setBusy(false);
    }
  }

  async function xlsx() {
    setBusy(true);
    try {
      const s = await ensureSaved();
      if (s === null) {
        return;
      }
      const { meta, msa } = s;
      try {
        await api.saveFile("/api/report/grr", xlsxFileName(meta.protocolNo, s.paramName), {
          method: "POST",
          body: {
            meta,
            paramName: s.paramName,
            unit: s.unit,
            instrument: msa.instrument ?? "",
            instrumentVerifiedUntil: msa.instrumentVerifiedUntil ?? "",
            operatorNames: msa.operatorNames ?? [],
            method: msa.method,
            data: msa.data,
            a: msa.a,
            b: msa.b,
            usl: msa.usl ?? null,
            lsl: msa.lsl ?? null,
          },
        });
      } catch (e) {
        window.alert(T.xlsxFailed(errorMessage(e)));
      }
    } finally {
      setBusy(false);
    }
  }

  return (
    <section className="msa-panel msa-protocol" aria-label="Протокол">
      <div className="msa-row msa-row--center">
        <button type="button" className="button button--primary" disabled={!ready || busy} onClick={() => void pdf()}>
          {busy ? "…" : T.pdf}
        </button>
        <button type="button" className="button" disabled={!ready || busy} onClick={() => void xlsx()}>
          {busy ? "…" : T.xlsx}
        </button>
        {note !== null && (
          <span className="msa-chip msa-chip--ok" role="status">
            {note}
          </span>
        )}
      </div>
      {!named && <p className="msa-warn">{T.needParam}</p>}
      <p className="hint-note">{T.exportFixes}</p>
    </section>
  );
}
