import { useState } from "react";
import type { CurrentUser } from "../../lib/current-user";
import { ActionsView } from "./ActionsView";
import { ProtocolsView } from "./ProtocolsView";
import { T } from "./texts";
import "./journal.css";

type View = "protocols" | "actions";

/** The journal: every protocol with its copies and voiding, the period summary, and the audit trail. */
export function JournalScreen({ user }: { user: CurrentUser }) {
  const [view, setView] = useState<View>("protocols");
  return (
    <main className="journal">
      <div className="journal__top">
        <h1 className="screen-heading">{T.heading}</h1>
        <div className="journal__views" role="group" aria-label={T.heading}>
          {(
            [
              ["protocols", T.viewProtocols],
              ["actions", T.viewActions],
            ] as const
          ).map(([v, label]) => (
            <button key={v} type="button" className="jr-toggle" aria-pressed={view === v} onClick={() => setView(v)}>
              {label}
            </button>
          ))}
        </div>
      </div>
      {view === "protocols" ? <ProtocolsView user={user} /> : <ActionsView user={user} />}
    </main>
  );
}
