// The three tables of the catalogue screen.
import { Fragment, type KeyboardEvent, type ReactNode } from "react";
import type { Instrument, Operation, ProductNode } from "../../api/catalog";
import type { User } from "../../api/users";
import { NO_VALUE, formatShort } from "../../lib/numbers";
import { roleLabel } from "../../lib/roles";
import type { EditTarget } from "./draft";
import { chartCell, instrumentName } from "./passport";
import { IMPORT, T } from "./texts";
import { VERIFICATION_LOOK, verification, verificationTooltip } from "./verification";

function archived(active: boolean): string {
  return active ? "" : T.archived;
}

/** "<kind>:<id>" of the record open in the editor, to mark its row. */
export type SelectedKey = string | null;

export function recordKey(kind: string, id: number): string {
  return `${kind}:${id}`;
}

/** A table row that opens the editor by click, Enter or Space. */
function Row({
  className,
  open,
  selected = false,
  children,
}: {
  className: string;
  open: () => void;
  selected?: boolean;
  children: ReactNode;
}) {
  const key = (e: KeyboardEvent) => {
    if (e.target === e.currentTarget && (e.key === "Enter" || e.key === " ")) {
      e.preventDefault();
      open();
    }
  };
  return (
    <tr
      className={`${className}${selected ? " cat-row--selected" : ""}`}
      aria-selected={selected}
      tabIndex={0}
      onClick={open}
      onKeyDown={key}
    >
      {children}
    </tr>
  );
}

function AddButton({ label, onClick }: { label: string; onClick: () => void }) {
  return (
    <button
      type="button"
      className="button button--small"
      onClick={(e) => {
        e.stopPropagation();
        onClick();
      }}
    >
      {label}
    </button>
  );
}

interface ItemsTableProps {
  products: ProductNode[];
  instruments: Instrument[];
  selected: SelectedKey;
  onEdit: (t: EditTarget) => void;
  /** Opens the import of a measuring-machine file into the operation. */
  onImport: (operation: Operation) => void;
}

export function ItemsTable({ products, instruments, selected, onEdit, onImport }: ItemsTableProps) {
  const names = new Map(instruments.map((i) => [i.id, instrumentName(i)]));
  return (
    <table className="cat-table">
      <thead>
        <tr>
          {T.itemColumns.map((c) => (
            <th key={c} scope="col">
              {c}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {products.map((p) => (
          <ProductRows key={p.id} product={p} names={names} selected={selected} onEdit={onEdit} onImport={onImport} />
        ))}
      </tbody>
    </table>
  );
}

function ProductRows({
  product: p,
  names,
  selected,
  onEdit,
  onImport,
}: {
  product: ProductNode;
  names: Map<number, string>;
  selected: SelectedKey;
  onEdit: (t: EditTarget) => void;
  onImport: (operation: Operation) => void;
}) {
  const { operations, ...product } = p;
  return (
    <>
      <Row
        className={`cat-row cat-row--product${p.active ? "" : " cat-row--archived"}`}
        selected={selected === recordKey("product", p.id)}
        open={() => onEdit({ kind: "product", record: product })}
      >
        <td colSpan={8}>
          <div className="cat-row__line">
            <span className="cat-row__name">
              {p.name}
              {archived(p.active)}
              {p.drawingNo !== "" && <span className="cat-row__detail"> · {p.drawingNo}</span>}
            </span>
            <AddButton
              label={T.addOperation}
              onClick={() => onEdit({ kind: "operation", record: null, productId: p.id })}
            />
          </div>
        </td>
      </Row>
      {operations.map(({ characteristics, ...o }) => (
        <Fragment key={o.id}>
          <Row
            className={`cat-row cat-row--operation${o.active && p.active ? "" : " cat-row--archived"}`}
            selected={selected === recordKey("operation", o.id)}
            open={() => onEdit({ kind: "operation", record: o, productId: p.id })}
          >
            <td colSpan={8}>
              <div className="cat-row__line">
                <span className="cat-row__name">
                  {o.name}
                  {archived(o.active)}
                  {o.workshop !== "" && <span className="cat-row__detail"> · {o.workshop}</span>}
                </span>
                <span className="cat-row__actions">
                  <AddButton label={IMPORT.open} onClick={() => onImport(o)} />
                  <AddButton
                    label={T.addCharacteristic}
                    onClick={() => onEdit({ kind: "characteristic", record: null, operationId: o.id })}
                  />
                </span>
              </div>
            </td>
          </Row>
          {characteristics.map((c) => (
            <Row
              key={c.id}
              className={`cat-row cat-row--characteristic${c.active && o.active && p.active ? "" : " cat-row--archived"}`}
              selected={selected === recordKey("characteristic", c.id)}
              open={() => onEdit({ kind: "characteristic", record: c, operationId: o.id })}
            >
              <td className="cat-row__name">
                <div className="cat-row__wide">
                  {c.name}
                  {archived(c.active)}
                </div>
              </td>
              <td>{c.unit !== "" ? c.unit : NO_VALUE}</td>
              <td className="num">{formatShort(c.nominal)}</td>
              <td className="num">{formatShort(c.lsl)}</td>
              <td className="num">{formatShort(c.usl)}</td>
              <td className="num">{c.subgroupSize}</td>
              <td>{chartCell(c)}</td>
              <td className="cat-row__name">
                <div className="cat-row__wide cat-row__wide--narrow">
                  {c.instrumentId === null ? NO_VALUE : (names.get(c.instrumentId) ?? NO_VALUE)}
                </div>
              </td>
            </Row>
          ))}
        </Fragment>
      ))}
    </>
  );
}

function rangeText(i: Instrument): string {
  if (i.rangeMin === null && i.rangeMax === null) {
    return NO_VALUE;
  }
  return `${formatShort(i.rangeMin)}…${formatShort(i.rangeMax)}${i.unit !== "" ? ` ${i.unit}` : ""}`;
}

/** The verification cell: shape, colour, date and the days in the tooltip. */
export function VerificationCell({ until, today }: { until: string; today?: Date }) {
  const v = verification(until, today);
  const look = VERIFICATION_LOOK[v.state];
  return (
    <span className="verification" data-state={v.state} title={verificationTooltip(v)}>
      <span aria-hidden="true">{look.shape}</span> {until !== "" ? until : look.label}
      {/* Tablets have no hover: a date that needs action says so in the cell too. */}
      {(v.state === "expired" || v.state === "soon") && <span className="verification__label">{look.label}</span>}
    </span>
  );
}

interface InstrumentsTableProps {
  instruments: Instrument[];
  selected: SelectedKey;
  onEdit: (t: EditTarget) => void;
}

export function InstrumentsTable({ instruments, selected, onEdit }: InstrumentsTableProps) {
  return (
    <table className="cat-table">
      <thead>
        <tr>
          {T.siColumns.map((c) => (
            <th key={c} scope="col">
              {c}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {instruments.map((i) => (
          <Row
            key={i.id}
            className={`cat-row${i.active ? "" : " cat-row--archived"}`}
            selected={selected === recordKey("instrument", i.id)}
            open={() => onEdit({ kind: "instrument", record: i })}
          >
            <td className="cat-row__name">
              <div className="cat-row__wide">
                {instrumentName(i) || NO_VALUE}
                {archived(i.active)}
              </div>
            </td>
            <td className="num">
              {formatShort(i.resolution)}
              {i.resolution !== null && i.unit !== "" ? ` ${i.unit}` : ""}
            </td>
            <td className="num">{rangeText(i)}</td>
            <td>
              <VerificationCell until={i.verifiedUntil} />
            </td>
            <td>{i.note}</td>
          </Row>
        ))}
      </tbody>
    </table>
  );
}

interface UsersTableProps {
  users: User[];
  selected: SelectedKey;
  onEdit: (t: EditTarget) => void;
  onReset: (u: User) => void;
}

export function UsersTable({ users, selected, onEdit, onReset }: UsersTableProps) {
  return (
    <table className="cat-table">
      <thead>
        <tr>
          {T.userColumns.map((c) => (
            <th key={c} scope="col">
              {c}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {users.map((u) => (
          <Row
            key={u.id}
            className={`cat-row${u.active ? "" : " cat-row--archived"}`}
            selected={selected === recordKey("user", u.id)}
            open={() => onEdit({ kind: "user", record: u })}
          >
            <td className="cat-row__name">
              <div className="cat-row__wide">{u.name}</div>
            </td>
            <td>{roleLabel(u.role)}</td>
            <td>{u.active ? T.userActive : T.userArchived}</td>
            <td className="cat-row__actions">
              <AddButton label={T.reset} onClick={() => onReset(u)} />
            </td>
          </Row>
        ))}
      </tbody>
    </table>
  );
}
