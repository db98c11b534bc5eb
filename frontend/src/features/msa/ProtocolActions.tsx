import { useState } from "react";
import { errorMessage } from "../../api/client";
import { useConfig } from "../../api/config-context";
import { useApi } from "../../api/context";
import type { Instrument } from "../../api/instruments";
import { instrumentName } from "../../api/instruments";
import { nextProtocolNo } from "../../api/protocols";
import type { CurrentUser } from "../../lib/current-user";
import { todayText } from "../../lib/dates";
import { exportWorkbook, printProtocol, savedCopy } from "../../lib/protocol/output";
import { saveOnce, type SavedProtocol } from "../../lib/protocol/save";
import { grrSnapshot, protocolMeta, type GrrSnapshot } from "../../lib/snapshot";
import type { ChartImage } from "./Chart";
import type { CharacteristicChoice, Outcome } from "./outcome";
import { T } from "./texts";

export interface StudyObject {
  paramName: string;
  unit: string;
  characteristic: CharacteristicChoice | null;
  instrument: Instrument | null;
}

export type SavedGrrProtocol = SavedProtocol<GrrSnapshot>;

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

interface ActionsProps {
  /** The result on screen; without one nothing can be saved. */
  outcome: Outcome | null;
  object: StudyObject;
  user: CurrentUser;
  saved: { current: SavedGrrProtocol | null };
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
    const c = object.characteristic;
    const workshop = c?.workshop ?? "";
    try {
      const out = await saveOnce(api, saved, {
        signature: () => protocolSignature(outcome, object),
        protocolNo: "",
        build: async () => {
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
              date: todayText(),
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
          return {
            protocolNo: number,
            workshop,
            characteristicId: c?.id ?? null,
            sessionId: null,
            userId: user.id,
            paramName: snapshot.paramName,
            partName: meta.partName,
            operator: user.name,
            batchNo: "",
            snapshot,
          };
        },
      });
      if (out?.record != null) {
        setNote(T.saved(out.record.protocolNo));
      }
      return out?.snapshot ?? null;
    } catch (e) {
      window.alert(T.notSaved(errorMessage(e)));
      return null;
    }
  }

  async function pdf() {
    setBusy(true);
    try {
      const s = await ensureSaved();
      if (s !== null && !printProtocol(savedCopy(s), { share: shareImage?.() })) {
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
      try {
        await exportWorkbook(api, savedCopy(s), {});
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
