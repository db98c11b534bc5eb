import { useEffect, useState, type ReactNode } from "react";
import { errorMessage } from "../../api/client";
import { useApi } from "../../api/context";
import { getTree, type TreeProduct } from "../../api/tree";
import { ErrorNote } from "../../components/ErrorNote";
import { NO_VALUE, formatShort } from "../../lib/numbers";
import type { Selection } from "../../lib/selection";
import { Passport } from "./Passport";
import { pushRecent, readRecents, type RecentEntry } from "./recents";
import { T } from "./texts";
import { indexTree, type TreeIndex } from "./tree-index";
import "./picker.css";

type Tree =
  | { state: "loading" }
  | { state: "failed"; message: string }
  | { state: "ready"; products: TreeProduct[]; index: TreeIndex };

const NO_INDEX: TreeIndex = new Map();

interface Picked {
  productId: number | null;
  operationId: number | null;
  characteristicId: number | null;
}

const NOTHING: Picked = { productId: null, operationId: null, characteristicId: null };

function picked(s: Selection): Picked {
  return { productId: s.product.id, operationId: s.operation.id, characteristicId: s.characteristic.id };
}

function limitsText(lsl: number | null, usl: number | null): string {
  return `${formatShort(lsl)}…${formatShort(usl)}`;
}

function recentLine(e: RecentEntry): string {
  return `${e.unit !== "" ? e.unit : NO_VALUE} · ном ${formatShort(e.nominal)} · ${limitsText(e.lsl, e.usl)}`;
}

interface ColumnProps {
  title: string;
  children: ReactNode;
}

function Column({ title, children }: ColumnProps) {
  return (
    <section className="picker__column" aria-label={title}>
      <h2 className="picker__column-title">{title}</h2>
      <div className="picker__list">{children}</div>
    </section>
  );
}

interface ItemProps {
  name: string;
  detail: string;
  chosen: boolean;
  onChoose: () => void;
}

function Item({ name, detail, chosen, onChoose }: ItemProps) {
  return (
    <button type="button" className="picker__item" aria-pressed={chosen} onClick={onChoose}>
      <span className="picker__item-name">{name}</span>
      {detail !== "" && <span className="picker__item-detail">{detail}</span>}
    </button>
  );
}

interface PickerProps {
  /** A characteristic to preselect (from the route). */
  preselectId: number | null;
  onStart: (s: Selection) => void;
}

/** The characteristic picker: product → operation → characteristic, then the passport. */
export function PickerScreen({ preselectId, onStart }: PickerProps) {
  const api = useApi();
  const [tree, setTree] = useState<Tree>({ state: "loading" });
  const [pick, setPick] = useState<Picked>(NOTHING);
  const [note, setNote] = useState<string | null>(null);
  const [recents] = useState(() => readRecents());

  useEffect(() => {
    let live = true;
    getTree(api).then(
      (products) => {
        if (!live) {
          return;
        }
        const index = indexTree(products);
        setTree({ state: "ready", products, index });
        const s = preselectId === null ? undefined : index.get(preselectId);
        if (s !== undefined) {
          setPick(picked(s));
        }
      },
      (e: unknown) => live && setTree({ state: "failed", message: errorMessage(e) }),
    );
    return () => {
      live = false;
    };
  }, [api, preselectId]);

  const products = tree.state === "ready" ? tree.products : [];
  const index = tree.state === "ready" ? tree.index : NO_INDEX;

  const product = products.find((p) => p.id === pick.productId) ?? null;
  const operation = product?.operations.find((o) => o.id === pick.operationId) ?? null;
  const selection = pick.characteristicId === null ? undefined : index.get(pick.characteristicId);

  function choose(next: Picked) {
    setNote(null);
    setPick(next);
  }

  function chooseRecent(e: RecentEntry) {
    const s = index.get(e.id);
    if (s === undefined) {
      setPick(NOTHING);
      setNote(T.inactive(e.name));
    } else {
      choose(picked(s));
    }
  }

  function start() {
    if (selection !== undefined) {
      pushRecent(selection);
      onStart(selection);
    }
  }

  let columns: ReactNode;
  if (tree.state === "loading") {
    columns = <p className="hint-note">{T.loading}</p>;
  } else if (tree.state === "failed") {
    columns = <ErrorNote message={tree.message} />;
  } else if (products.length === 0) {
    columns = <p className="hint-note">{T.empty}</p>;
  } else {
    columns = (
      <div className="picker__columns">
        <Column title={T.products}>
          {products.map((p) => (
            <Item
              key={p.id}
              name={p.name}
              detail={p.drawingNo}
              chosen={p.id === pick.productId}
              onChoose={() => choose({ ...NOTHING, productId: p.id })}
            />
          ))}
        </Column>
        <Column title={T.operations}>
          {product !== null && product.operations.length === 0 && <p className="hint-note">{T.noOperations}</p>}
          {product?.operations.map((o) => (
            <Item
              key={o.id}
              name={o.name}
              detail={o.workshop}
              chosen={o.id === pick.operationId}
              onChoose={() => choose({ productId: product.id, operationId: o.id, characteristicId: null })}
            />
          ))}
        </Column>
        <Column title={T.characteristics}>
          {operation !== null && operation.characteristics.length === 0 && (
            <p className="hint-note">{T.noCharacteristics}</p>
          )}
          {product !== null &&
            operation?.characteristics.map((c) => (
              <Item
                key={c.id}
                name={c.name}
                detail={`${limitsText(c.lsl, c.usl)}${c.unit !== "" ? ` ${c.unit}` : ""} · ${c.suggestedChart}`}
                chosen={c.id === pick.characteristicId}
                onChoose={() => choose({ productId: product.id, operationId: operation.id, characteristicId: c.id })}
              />
            ))}
        </Column>
      </div>
    );
  }

  return (
    <main className="picker">
      <div className="picker__main">
        <h1 className="screen-heading">{T.heading}</h1>
        {recents.length > 0 && (
          <section className="picker__recents" aria-label={T.recents}>
            <h2 className="picker__column-title">{T.recents}</h2>
            <div className="picker__recent-list">
              {recents.map((e) => (
                <button
                  key={e.id}
                  type="button"
                  className="picker__recent"
                  disabled={tree.state !== "ready"}
                  onClick={() => chooseRecent(e)}
                >
                  <span className="picker__item-name">{e.name}</span>
                  <span className="picker__item-detail">{recentLine(e)}</span>
                  <span className="picker__item-detail">{e.path}</span>
                </button>
              ))}
            </div>
          </section>
        )}
        {note !== null && <ErrorNote message={note} />}
        {columns}
      </div>
      <Passport characteristic={selection?.characteristic ?? null} onStart={start} />
    </main>
  );
}
