import { useEffect, useState } from "react";
import type { SignedUser } from "../../api/auth";
import { errorMessage } from "../../api/client";
import { useApi } from "../../api/context";
import { listUsers, type User } from "../../api/users";
import { ErrorNote } from "../../components/ErrorNote";
import { BOOTSTRAP_USER, type CurrentUser } from "../../lib/current-user";
import { roleLabel } from "../../lib/roles";
import { PinBox } from "./PinBox";
import { T } from "./texts";
import "./signin.css";

type Users = { state: "loading" } | { state: "failed"; message: string } | { state: "ready"; all: User[] };

function toCurrent(u: SignedUser): CurrentUser {
  return { id: u.id, name: u.name, role: u.role };
}

/** The sign-in terminal: one tile per active user, then the PIN. */
export function SignInScreen({
  onSignedIn,
  afterFirstRun = false,
}: {
  onSignedIn: (user: CurrentUser) => void;
  /** The first-run setup has just been left: say what comes next. */
  afterFirstRun?: boolean;
}) {
  const api = useApi();
  const [users, setUsers] = useState<Users>({ state: "loading" });
  const [chosen, setChosen] = useState<User | null>(null);

  useEffect(() => {
    let live = true;
    listUsers(api).then(
      (all) => live && setUsers({ state: "ready", all }),
      (e: unknown) => live && setUsers({ state: "failed", message: errorMessage(e) }),
    );
    return () => {
      live = false;
    };
  }, [api]);

  let body;
  if (chosen !== null) {
    body = <PinBox user={chosen} onBack={() => setChosen(null)} onSignedIn={(u) => onSignedIn(toCurrent(u))} />;
  } else if (users.state === "loading") {
    body = <p className="hint-note">{T.loading}</p>;
  } else if (users.state === "failed") {
    body = <ErrorNote message={users.message} />;
  } else if (users.all.length === 0) {
    body = (
      <>
        <p className="terminal__empty">{T.emptyHint}</p>
        <div className="terminal__tiles">
          <button type="button" className="tile tile--bootstrap" onClick={() => onSignedIn(BOOTSTRAP_USER)}>
            <span className="tile__name">{T.bootstrapTitle}</span>
            <span className="tile__role">{T.bootstrapSub}</span>
          </button>
        </div>
      </>
    );
  } else {
    body = (
      <>
        {afterFirstRun && (
          <p className="ok-note" role="status">
            {T.firstRunDone}
          </p>
        )}
        <div className="terminal__tiles">
          {users.all
            .filter((u) => u.active)
            .map((u) => (
              <button key={u.id} type="button" className="tile" onClick={() => setChosen(u)}>
                <span className="tile__name">{u.name}</span>
                <span className="tile__role">{roleLabel(u.role)}</span>
              </button>
            ))}
        </div>
      </>
    );
  }

  return (
    <main className="terminal">
      <header className="terminal__head">
        <h1 className="terminal__heading">{T.heading}</h1>
        <p className="terminal__subtitle">{T.subtitle}</p>
      </header>
      <section className="terminal__body">{body}</section>
      <footer className="terminal__footer">{T.footer}</footer>
    </main>
  );
}
