import { useCallback, useMemo, useRef, useState } from "react";
import type { GRRThresholds } from "../../api/config";
import { useConfig } from "../../api/config-context";
import { useApi } from "../../api/context";
import { ErrorNote } from "../../components/ErrorNote";
import type { CurrentUser } from "../../lib/current-user";
import type { ChartImage } from "./Chart";
import { readGrrDraft, GRR_DRAFT_KEY, type GrrDraft } from "./draft";
import { GrrGridPanel } from "./GrrGridPanel";
import { GrrMemo } from "./GrrMemo";
import { GrrResultView } from "./GrrResultView";
import { ObjectPanel } from "./ObjectPanel";
import { ProtocolActions, type SavedGrrProtocol } from "./ProtocolActions";
import { SchemePanel } from "./SchemePanel";
import { operatorsOf } from "./scheme";
import { buildStudy } from "./study";
import { T } from "./texts";
import { useGrrComputation } from "./use-grr-computation";
import { useGrrGrid } from "./use-grr-grid";
import { useLocalDraft } from "./use-local-draft";
import { useStudyObject } from "./use-study-object";

/** The ndc the configuration asks for; 5 when its gauge thresholds are missing or inconsistent. */
function configuredMinNdc(t: GRRThresholds | undefined): number {
  return t !== undefined && t.acceptPct > 0 && t.acceptPct < t.conditionalPct && t.minNdc > 0 ? t.minNdc : 5;
}

const DRAFT_DELAY_MS = 500;

/**
 * A note over the result: why there is no result yet (info, neutral), what
 * was left out (a warning) or what failed (an error).
 */
interface Note {
  kind: "info" | "warning" | "error";
  text: string;
}

interface GrrTabProps {
  user: CurrentUser;
  /** Where the memo's learning link leads; null: no link. */
  learnHref: string | null;
}

/** The gauge R&R study: what it is of, its scheme and data sheet, the live result and the protocol. */
export function GrrTab({ user, learnHref }: GrrTabProps) {
  const api = useApi();
  const config = useConfig();
  const [draft] = useState<GrrDraft | null>(() => readGrrDraft());
  const grid = useGrrGrid(draft);
  const object = useStudyObject(api, draft);
  const [memo, setMemo] = useState(false);
  const saved = useRef<SavedGrrProtocol | null>(null);
  const [shareImage, setShareImage] = useState<{ take: ChartImage } | null>(null);
  const onShareImage = useCallback((take: ChartImage) => setShareImage({ take }), []);
  const { scheme, cells, names } = grid;
  const { lsl, usl, paramName, unit, characteristicId, instrumentId } = object;

  // The local draft: 500 ms after a change, and when the section or the page is left.
  const current = useMemo(
    () => ({
      ...scheme,
      cells,
      lsl,
      usl,
      paramName,
      unit,
      characteristicId,
      instrumentId,
      operatorNames: names.slice(0, operatorsOf(scheme)),
    }),
    [scheme, cells, lsl, usl, paramName, unit, characteristicId, instrumentId, names],
  );
  useLocalDraft(GRR_DRAFT_KEY, current, DRAFT_DELAY_MS);

  const study = useMemo(
    () => buildStudy({ scheme, cells, lsl, usl, operatorNames: names }),
    [scheme, cells, lsl, usl, names],
  );
  const computed = useGrrComputation(api, { ...study, parts: scheme.parts });
  const outcome = computed.outcome;
  const notes: Note[] = [
    ...study.notes.map((text): Note => ({ kind: "warning", text })),
    ...(study.progress !== null ? [{ kind: "info" as const, text: study.progress }] : []),
    ...(computed.error !== null ? [{ kind: "error" as const, text: T.computeFailed(computed.error) }] : []),
  ];

  return (
    <div className="msa-grr">
      <div className="msa-grr__input">
        <ObjectPanel object={object} />
        <SchemePanel grid={grid} object={object} />
        <GrrGridPanel grid={grid} userNames={object.userNames} />
      </div>

      <div className="msa-grr__result" aria-live="polite">
        <div className="msa-notes">
          {notes.map((n) =>
            n.kind === "error" ? (
              <ErrorNote key={n.text} message={n.text} />
            ) : (
              <p key={n.text} className={n.kind === "info" ? "info-note" : "msa-warn"}>
                {n.text}
              </p>
            ),
          )}
        </div>
        <ProtocolActions
          outcome={outcome}
          object={{ paramName, unit, characteristic: object.characteristic, instrument: object.instrument }}
          user={user}
          saved={saved}
          shareImage={shareImage?.take ?? null}
        />
        {outcome === null ? (
          notes.length === 0 && <p className="hint-note">{T.noResult}</p>
        ) : (
          <GrrResultView
            outcome={outcome}
            unit={unit}
            minNdc={configuredMinNdc(config?.grr)}
            names={names}
            onShareImage={onShareImage}
          />
        )}
        <button type="button" className="button msa-memo-toggle" onClick={() => setMemo(!memo)}>
          {memo ? T.memoHide : T.memoShow}
        </button>
        {memo && <GrrMemo learnHref={learnHref} />}
      </div>
    </div>
  );
}
