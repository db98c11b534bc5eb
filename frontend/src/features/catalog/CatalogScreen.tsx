import { useCallback, useEffect, useState } from "react";
import type { AqdefApplied } from "../../api/aqdef";
import { loadCatalog, resetSecret, type Catalog, type Operation } from "../../api/catalog";
import { errorMessage } from "../../api/client";
import { useApi } from "../../api/context";
import type { User } from "../../api/users";
import { ErrorNote } from "../../components/ErrorNote";
import { AqdefImportDialog } from "./AqdefImportDialog";
import type { EditTarget } from "./draft";
import { Editor } from "./Editor";
import { filterInstruments, filterItems, filterUsers, normalizeQuery } from "./search";
import { InstrumentsTable, ItemsTable, UsersTable, recordKey } from "./tables";
import { IMPORT, T } from "./texts";
import "./catalog.css";

export type CatalogTab = "items" | "si" | "users";

interface CatalogProps {
  tab: CatalogTab;
  /** Administrators also keep the users. */
  isAdmin: boolean;
  onTab: (tab: CatalogTab) => void;
}

type Loaded = { state: "loading" } | { state: "failed"; message: string } | { state: "ready"; catalog: Catalog };

/** The catalogue: products with operations and characteristics, instruments, users. */
export function CatalogScreen({ tab: wanted, isAdmin, onTab }: CatalogProps) {
  const api = useApi();
  const tab: CatalogTab = wanted === "users" && !isAdmin ? "items" : wanted;
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });
  const [query, setQuery] = useState("");
  const [editing, setEditing] = useState<EditTarget | null>(null);
  const [note, setNote] = useState<{ text: string; error: boolean } | null>(null);
  const [generation, setGeneration] = useState(0);
  const [importing, setImporting] = useState<Operation | null>(null);

  useEffect(() => {
    let live = true;
    loadCatalog(api, isAdmin).then(
      (catalog) => live && setLoaded({ state: "ready", catalog }),
      (e: unknown) => live && setLoaded({ state: "failed", message: errorMessage(e) }),
    );
    return () => {
      live = false;
    };
  }, [api, isAdmin, generation]);

  const reload = useCallback(() => setGeneration((g) => g + 1), []);

  function edit(t: EditTarget) {
    setNote(null);
    setEditing(t);
  }

  function switchTab(t: CatalogTab) {
    setEditing(null);
    setNote(null);
    onTab(t);
  }

  function imported(answer: AqdefApplied) {
    setImporting(null);
    setNote({ text: IMPORT.done(answer), error: false });
    reload();
  }

  async function reset(u: User) {
    if (!window.confirm(T.confirmReset(u.name))) {
      return;
    }
    try {
      await resetSecret(api, u.id);
      setNote({ text: T.resetDone(u.name), error: false });
    } catch (e) {
      setNote({ text: errorMessage(e), error: true });
    }
  }

  const tabs: CatalogTab[] = isAdmin ? ["items", "si", "users"] : ["items", "si"];
  const searching = normalizeQuery(query) !== "";
  const addLabel = { items: T.addProduct, si: T.addInstrument, users: T.addUser }[tab];
  const add = () =>
    edit(
      tab === "items"
        ? { kind: "product", record: null }
        : tab === "si"
          ? { kind: "instrument", record: null }
          : { kind: "user", record: null },
    );

  const selected = editing?.record == null ? null : recordKey(editing.kind, editing.record.id);
  let body;
  if (loaded.state === "loading") {
    body = <p className="hint-note">{T.loading}</p>;
  } else if (loaded.state === "failed") {
    body = <ErrorNote message={loaded.message} />;
  } else {
    const { products, instruments, users } = loaded.catalog;
    const empty = (all: number, text: string) => (
      <p className="hint-note">{all > 0 || searching ? T.notFound : text}</p>
    );
    if (tab === "items") {
      const shown = filterItems(products, query);
      body =
        shown.length > 0 ? (
          <ItemsTable
            products={shown}
            instruments={instruments}
            selected={selected}
            onEdit={edit}
            onImport={(o) => {
              setNote(null);
              setImporting(o);
            }}
          />
        ) : (
          empty(products.length, T.itemsEmpty)
        );
    } else if (tab === "si") {
      const shown = filterInstruments(instruments, query);
      body =
        shown.length > 0 ? (
          <InstrumentsTable instruments={shown} selected={selected} onEdit={edit} />
        ) : (
          empty(instruments.length, T.siEmpty)
        );
    } else {
      const all = users ?? [];
      const shown = filterUsers(all, query);
      body =
        shown.length > 0 ? (
          <UsersTable users={shown} selected={selected} onEdit={edit} onReset={(u) => void reset(u)} />
        ) : (
          empty(all.length, T.usersEmpty)
        );
    }
  }

  const instruments = loaded.state === "ready" ? loaded.catalog.instruments : [];
  const key =
    editing === null
      ? ""
      : `${editing.kind}:${editing.record?.id ?? "new"}:${"productId" in editing ? editing.productId : ""}:${"operationId" in editing ? editing.operationId : ""}`;

  return (
    <main className={`catalog${editing !== null ? " catalog--editing" : ""}`}>
      <div className="catalog__main">
        <div className="catalog__bar">
          <h1 className="screen-heading">{T.heading}</h1>
          <nav className="catalog__tabs" aria-label={T.heading}>
            {tabs.map((t) => (
              <button
                key={t}
                type="button"
                className="catalog__tab"
                aria-current={t === tab ? "page" : undefined}
                onClick={() => switchTab(t)}
              >
                {T.tabs[t]}
              </button>
            ))}
          </nav>
        </div>
        <div className="catalog__bar">
          <div className="catalog__search">
            <input
              type="search"
              className="field__input"
              value={query}
              placeholder={T.searchPlaceholder[tab]}
              onChange={(e) => setQuery(e.target.value)}
            />
            {query !== "" && (
              <button
                type="button"
                className="catalog__clear"
                aria-label={T.clearSearch}
                title={T.clearSearch}
                onClick={() => setQuery("")}
              >
                ✕
              </button>
            )}
          </div>
          <button type="button" className="button button--primary" onClick={add}>
            {addLabel}
          </button>
        </div>
        {note !== null &&
          (note.error ? (
            <ErrorNote message={note.text} />
          ) : (
            <p className="ok-note" role="status">
              {note.text}
            </p>
          ))}
        <div className="catalog__table">{body}</div>
      </div>
      {importing !== null && (
        <AqdefImportDialog
          operationId={importing.id}
          operationName={importing.name}
          onClose={() => setImporting(null)}
          onApplied={imported}
        />
      )}
      {editing !== null && (
        <Editor
          key={key}
          target={editing}
          instruments={instruments}
          onCancel={() => setEditing(null)}
          onDone={() => {
            setEditing(null);
            reload();
          }}
        />
      )}
    </main>
  );
}
