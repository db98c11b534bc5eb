// What a gauge study is of: the characteristic it may be linked to (with
// the choices from the tree), the parameter, unit and tolerance limits, the
// instrument (from the register), and the users' names offered for the
// operators.
import { useEffect, useState } from "react";
import { errorMessage, type ApiClient } from "../../api/client";
import { listInstruments, type Instrument } from "../../api/instruments";
import { getTree } from "../../api/tree";
import { listUsers } from "../../api/users";
import type { GrrDraft } from "./draft";
import { characteristicChoices, type CharacteristicChoice } from "./outcome";

/** A limit as the field shows it: decimal comma, empty when not set. */
const limitText = (v: number | null) => (v === null ? "" : String(v).replace(".", ","));

export function useStudyObject(api: ApiClient, draft: GrrDraft | null) {
  const [lsl, setLsl] = useState(draft?.lsl ?? "");
  const [usl, setUsl] = useState(draft?.usl ?? "");
  const [paramName, setParamName] = useState(draft?.paramName ?? "");
  const [unit, setUnit] = useState(draft?.unit ?? "");
  const [characteristicId, setCharacteristicId] = useState<number | null>(draft?.characteristicId ?? null);
  const [instrumentId, setInstrumentId] = useState<number | null>(draft?.instrumentId ?? null);
  const [choices, setChoices] = useState<CharacteristicChoice[] | null>(null);
  const [instruments, setInstruments] = useState<Instrument[]>([]);
  const [userNames, setUserNames] = useState<string[]>([]);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [charGone, setCharGone] = useState(false);

  // The choices: the tree, the instrument register and the users for name suggestions.
  useEffect(() => {
    let live = true;
    getTree(api).then(
      (tree) => {
        if (!live) {
          return;
        }
        const list = characteristicChoices(tree);
        setChoices(list);
        // A remembered characteristic that left the tree loses its link.
        const remembered = draft?.characteristicId ?? null;
        if (remembered !== null && !list.some((c) => c.id === remembered)) {
          setCharacteristicId((id) => (id === remembered ? null : id));
          setCharGone(true);
        }
      },
      (e: unknown) => {
        if (live) {
          setChoices([]);
          setLoadError(errorMessage(e));
        }
      },
    );
    listInstruments(api).then(
      (list) => live && setInstruments(list.filter((i) => i.active)),
      () => {},
    );
    listUsers(api).then(
      (list) => live && setUserNames(list.filter((u) => u.active).map((u) => u.name)),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [api, draft]);

  /** Links the characteristic and takes over its name, unit, limits and instrument. */
  function chooseCharacteristic(id: number | null) {
    setCharGone(false);
    setCharacteristicId(id);
    const c = choices?.find((x) => x.id === id);
    if (c === undefined) {
      return;
    }
    setParamName(c.name);
    setUnit(c.unit);
    setLsl(limitText(c.lsl));
    setUsl(limitText(c.usl));
    if (c.instrumentId !== null && instruments.some((i) => i.id === c.instrumentId)) {
      setInstrumentId(c.instrumentId);
    }
  }

  return {
    lsl,
    setLsl,
    usl,
    setUsl,
    paramName,
    setParamName,
    unit,
    setUnit,
    characteristicId,
    instrumentId,
    setInstrumentId,
    choices,
    instruments,
    userNames,
    loadError,
    charGone,
    chooseCharacteristic,
    characteristic: choices?.find((c) => c.id === characteristicId) ?? null,
    instrument: instruments.find((i) => i.id === instrumentId) ?? null,
  };
}

export type StudyObjectState = ReturnType<typeof useStudyObject>;
