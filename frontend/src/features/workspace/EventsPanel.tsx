import { useState, type FormEvent } from "react";
import type { SessionEvent } from "../../api/events";
import { ErrorNote } from "../../components/ErrorNote";

export const DEFAULT_EVENT_TYPES = [
  "Переналадка",
  "Смена оснастки",
  "Партия материала",
  "Ремонт оборудования",
  "Смена контролёра",
  "Другое",
];

/** "после точки №" as the stored index: the whole number, 0…999; unreadable → 0. */
export function eventIndex(text: string): number {
  const v = Number(text.trim().replace(",", "."));
  if (!Number.isFinite(v)) {
    return 0;
  }
  return Math.min(999, Math.max(0, Math.trunc(v)));
}

export function sortEvents(events: readonly SessionEvent[]): SessionEvent[] {
  return [...events].sort((a, b) => a.pointIndex - b.pointIndex || a.id - b.id);
}

interface EventsPanelProps {
  events: readonly SessionEvent[];
  types: readonly string[];
  /** The current number of points: the form's default. */
  points: number;
  error: string;
  onAdd: (pointIndex: number, eventType: string, comment: string) => Promise<boolean>;
  onDelete: (id: number) => void;
}

export function EventsPanel({ events, types, points, error, onAdd, onDelete }: EventsPanelProps) {
  const [form, setForm] = useState<{ type: string; after: string; comment: string } | null>(null);
  const [busy, setBusy] = useState(false);

  async function submit(e: FormEvent) {
    e.preventDefault();
    if (form === null || busy) {
      return;
    }
    setBusy(true);
    const ok = await onAdd(eventIndex(form.after), form.type, form.comment.trim());
    setBusy(false);
    if (ok) {
      setForm(null);
    }
  }

  return (
    <section className="ws-panel" aria-label="События процесса">
      <h3 className="ws-subhead">События процесса</h3>
      {events.length > 0 && (
        <ul className="ws-events">
          {sortEvents(events).map((ev) => (
            <li key={ev.id}>
              <span className="ws-events__at">{ev.pointIndex === 0 ? "до 1-й" : `№${ev.pointIndex}`}</span>{" "}
              <b>{ev.eventType}</b>
              {ev.comment !== "" && <span> · {ev.comment}</span>}
              <button
                type="button"
                className="button ws-events__del"
                aria-label={`Удалить событие ${ev.eventType}`}
                onClick={() => onDelete(ev.id)}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      {form === null ? (
        <button
          type="button"
          className="button"
          onClick={() =>
            setForm({ type: types[0] ?? DEFAULT_EVENT_TYPES[0] ?? "", after: String(points), comment: "" })
          }
        >
          + Событие · переналадка, оснастка, материал
        </button>
      ) : (
        <form className="ws-event-form" onSubmit={(e) => void submit(e)}>
          <label>
            Тип
            <select className="ws-input" value={form.type} onChange={(e) => setForm({ ...form, type: e.target.value })}>
              {types.map((t) => (
                <option key={t}>{t}</option>
              ))}
            </select>
          </label>
          <label>
            после точки №
            <input
              className="ws-input ws-input--short"
              inputMode="numeric"
              value={form.after}
              onChange={(e) => setForm({ ...form, after: e.target.value })}
            />
          </label>
          <label>
            Комментарий
            <input
              className="ws-input"
              placeholder="комментарий (необязательно)"
              value={form.comment}
              onChange={(e) => setForm({ ...form, comment: e.target.value })}
            />
          </label>
          <div className="ws-event-form__actions">
            <button type="button" className="button" onClick={() => setForm(null)}>
              Отмена
            </button>
            <button type="submit" className="button button--primary" disabled={busy}>
              {busy ? "…" : "Добавить"}
            </button>
          </div>
        </form>
      )}
      {error !== "" && <ErrorNote message={error} />}
    </section>
  );
}
