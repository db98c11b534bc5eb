import { ErrorNote } from "../../components/ErrorNote";
import type { Note } from "./notes";

export function Notes({ notes }: { notes: readonly Note[] }) {
  return (
    <div className="ws-notes" aria-live="polite">
      {notes.map((n) =>
        n.kind === "error" ? (
          <ErrorNote key={n.text} message={n.text} />
        ) : (
          <p key={n.text} className={n.kind === "info" ? "info-note" : "ws-note"}>
            {n.text}
          </p>
        ),
      )}
    </div>
  );
}
