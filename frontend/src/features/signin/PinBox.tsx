import { useEffect, useRef, useState, type FormEvent } from "react";
import { login, setSecret, type SignedUser } from "../../api/auth";
import { ApiError, errorMessage } from "../../api/client";
import { useApi } from "../../api/context";
import type { User } from "../../api/users";
import { ErrorNote } from "../../components/ErrorNote";
import { roleLabel } from "../../lib/roles";
import { Keypad } from "./Keypad";
import { attemptsLeftText, lockText, readRefusal } from "./refusal";
import { T } from "./texts";

type Mode = "login" | "set";

/** The secret a user without one must choose: at least 4 characters once trimmed. */
export function checkNewPin(pin: string, repeat: string): string | null {
  if ([...pin.trim()].length < 4) {
    return T.tooShort;
  }
  return pin === repeat ? null : T.mismatch;
}

interface PinBoxProps {
  user: User;
  onBack: () => void;
  onSignedIn: (user: SignedUser) => void;
}

/** PIN entry for one user; switches to choosing a PIN when the user has none. */
export function PinBox({ user, onBack, onSignedIn }: PinBoxProps) {
  const api = useApi();
  const [mode, setMode] = useState<Mode>("login");
  const [pin, setPin] = useState("");
  const [repeat, setRepeat] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const pinInput = useRef<HTMLInputElement>(null);
  // The field the on-screen digits go to: the last one touched.
  const [field, setField] = useState<"pin" | "repeat">("pin");
  // Wrong PINs still allowed before the lock, as the program counts them.
  const [left, setLeft] = useState<number | null>(null);
  // While locked: the seconds still to wait, counted down here.
  const [lockSeconds, setLockSeconds] = useState<number | null>(null);
  const locked = lockSeconds !== null;

  useEffect(() => {
    if (lockSeconds === null) {
      return;
    }
    const tick = setTimeout(() => {
      if (lockSeconds > 1) {
        setLockSeconds(lockSeconds - 1);
        return;
      }
      // The lock has passed: its refusal is no longer true.
      setLockSeconds(null);
      setError(null);
    }, 1000);
    return () => clearTimeout(tick);
  }, [lockSeconds]);

  function fail(message: string) {
    setError(message);
    setPin("");
    setRepeat("");
    setField("pin");
    pinInput.current?.focus();
  }

  const edit = (change: (v: string) => string) => (field === "pin" ? setPin(change) : setRepeat(change));

  async function submit(e: FormEvent) {
    e.preventDefault();
    if (pin === "" || busy || locked) {
      return;
    }
    if (mode === "set") {
      const problem = checkNewPin(pin, repeat);
      if (problem !== null) {
        fail(problem);
        return;
      }
    }
    setBusy(true);
    setError(null);
    try {
      const credentials = { userId: user.id, secret: pin };
      const signed = mode === "login" ? await login(api, credentials) : await setSecret(api, credentials);
      onSignedIn(signed);
    } catch (err) {
      setBusy(false);
      if (mode === "login" && err instanceof ApiError && err.status === 409) {
        setMode("set");
        setField("repeat");
        return;
      }
      const refusal = readRefusal(err);
      setLeft(refusal?.kind === "wrong" ? refusal.left : null);
      setLockSeconds(refusal?.kind === "locked" ? refusal.seconds : null);
      fail(errorMessage(err));
    }
  }

  const action = mode === "login" ? T.signIn : T.setAndSignIn;
  return (
    <form className="pin-box" onSubmit={submit}>
      <div className="pin-box__fields">
        <div className="pin-box__who">
          <span className="pin-box__name">{user.name}</span>
          <span className="pin-box__role">{roleLabel(user.role)}</span>
        </div>
        {mode === "set" && <p className="pin-box__hint">{T.setHint}</p>}
        <input
          ref={pinInput}
          className="pin-box__input"
          type="password"
          inputMode="numeric"
          autoComplete="off"
          placeholder={T.pinPlaceholder}
          aria-label={T.pinPlaceholder}
          value={pin}
          autoFocus
          onFocus={() => setField("pin")}
          onChange={(e) => setPin(e.target.value)}
        />
        {mode === "set" && (
          <input
            className="pin-box__input"
            type="password"
            inputMode="numeric"
            autoComplete="off"
            placeholder={T.pinRepeatPlaceholder}
            aria-label={T.pinRepeatPlaceholder}
            value={repeat}
            onFocus={() => setField("repeat")}
            onChange={(e) => setRepeat(e.target.value)}
          />
        )}
        {error !== null && <ErrorNote message={error} />}
        {!locked && left !== null && error !== null && <p className="pin-box__hint">{attemptsLeftText(left)}</p>}
        {locked && (
          <p className="pin-box__hint" role="status">
            {lockText(lockSeconds)}
          </p>
        )}
        <div className="pin-box__actions">
          <button type="button" className="button" onClick={onBack}>
            {T.back}
          </button>
          <button type="submit" className="button button--primary" disabled={pin === "" || busy || locked}>
            {busy ? T.busy : action}
          </button>
        </div>
      </div>
      <Keypad
        disabled={busy || locked}
        onDigit={(d) => edit((v) => v + d)}
        onErase={() => edit((v) => [...v].slice(0, -1).join(""))}
      />
    </form>
  );
}
