import { Suspense, lazy, useCallback, useEffect, useRef, useState } from "react";
import { logout, me } from "../api/auth";
import { BUSY_EVENT, BUSY_RETRYING, UNAUTHORIZED_EVENT } from "../api/client";
import { getConfig, type Config } from "../api/config";
import { ConfigContext } from "../api/config-context";
import { useApi } from "../api/context";
import { PickerScreen } from "../features/picker/PickerScreen";
import { SignInScreen } from "../features/signin/SignInScreen";
import type { CurrentUser } from "../lib/current-user";
import type { Selection } from "../lib/selection";
import { CrashGuard } from "./CrashGuard";
import { guardRoute } from "./guards";
import { BootstrapBanner, Header } from "./Header";
import { RestoreBanner } from "./RestoreBanner";
import { SIGN_IN, pickRoute, routeHash, type Route } from "./routes";
import { useHashRoute } from "./use-hash-route";
import "./tokens.css";
import "./shell.css";

// Screens other than the sign-in terminal and the picker load with their
// first opening, not with the terminal's first script.
const CatalogScreen = lazy(() =>
  import("../features/catalog/CatalogScreen").then((m) => ({ default: m.CatalogScreen })),
);
const LearnScreen = lazy(() => import("../features/learn/LearnScreen").then((m) => ({ default: m.LearnScreen })));
const SettingsDialog = lazy(() =>
  import("../features/settings/SettingsDialog").then((m) => ({ default: m.SettingsDialog })),
);
const WorkspaceScreen = lazy(() =>
  import("../features/workspace/WorkspaceScreen").then((m) => ({ default: m.WorkspaceScreen })),
);
const VerificationScreen = lazy(() =>
  import("../features/verification/VerificationScreen").then((m) => ({ default: m.VerificationScreen })),
);
const MsaScreen = lazy(() => import("../features/msa/MsaScreen").then((m) => ({ default: m.MsaScreen })));
const JournalScreen = lazy(() =>
  import("../features/journal/JournalScreen").then((m) => ({ default: m.JournalScreen })),
);

/** Screens where typing or editing stores data. */
const DATA_SCREENS: readonly Route["name"][] = ["control", "catalog", "msa", "journal"];

/**
 * The shell: finds out who is signed in, keeps the user, the configuration
 * and the picker's selection, guards the routes and shows the screen of the
 * route under the header.
 */
export function App() {
  const api = useApi();
  const { route, hash, navigate, replace } = useHashRoute();
  const [started, setStarted] = useState(false);
  const [user, setUser] = useState<CurrentUser | null>(null);
  const [config, setConfig] = useState<Config | null>(null);
  const [selection, setSelection] = useState<Selection | null>(null);
  const [settingsOpen, setSettingsOpen] = useState(false);
  // The first-run pseudo-user has just left (signed out, or refused once an
  // administrator exists): the terminal says what to do next.
  const [leftFirstRun, setLeftFirstRun] = useState(false);
  const userRef = useRef<CurrentUser | null>(null);

  const becomeUser = useCallback(
    (u: CurrentUser | null) => {
      api.setUserName(u?.name ?? null);
      setLeftFirstRun(u === null && userRef.current !== null && userRef.current.id === null);
      userRef.current = u;
      setUser(u);
    },
    [api],
  );

  // A failed configuration load is silent: screens keep the defaults until the next load.
  const loadConfig = useCallback(() => {
    getConfig(api).then(setConfig, () => {});
  }, [api]);

  useEffect(() => {
    let live = true;
    loadConfig();
    me(api)
      .then((u) => live && becomeUser({ id: u.id, name: u.name, role: u.role }))
      .catch(() => {})
      .finally(() => live && setStarted(true));
    return () => {
      live = false;
    };
  }, [api, becomeUser, loadConfig]);

  useEffect(() => {
    const signedOut = () => {
      becomeUser(null);
      setSelection(null);
      navigate(SIGN_IN);
    };
    window.addEventListener(UNAUTHORIZED_EVENT, signedOut);
    return () => window.removeEventListener(UNAUTHORIZED_EVENT, signedOut);
  }, [becomeUser, navigate]);

  // Requests repeating a busy answer: the user sees that the program is busy,
  // not an error.
  const [busyRepeats, setBusyRepeats] = useState(0);
  useEffect(() => {
    const changed = (e: Event) => setBusyRepeats((e as CustomEvent<number>).detail);
    window.addEventListener(BUSY_EVENT, changed);
    return () => window.removeEventListener(BUSY_EVENT, changed);
  }, []);

  const shown: Route | null = started
    ? guardRoute(route, user?.role ?? null, selection?.characteristic.id ?? null)
    : null;
  const shownHash = shown === null ? null : routeHash(shown);

  // The address bar shows the route on screen: guarded and in its canonical form.
  useEffect(() => {
    if (shown !== null && shownHash !== hash) {
      replace(shown);
    }
    // shownHash stands for shown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [shownHash, hash, replace]);

  if (shown === null) {
    return <div className="booting" aria-busy="true" />;
  }

  function signIn(u: CurrentUser) {
    becomeUser(u);
    setSelection(null);
    loadConfig();
    navigate(pickRoute());
  }

  function signOut() {
    logout(api).catch(() => {});
    becomeUser(null);
    setSelection(null);
    navigate(SIGN_IN);
  }

  function start(s: Selection) {
    setSelection(s);
    navigate({ name: "control", id: s.characteristic.id });
  }

  let screen;
  switch (shown.name) {
    case "user":
      screen = <SignInScreen onSignedIn={signIn} afterFirstRun={leftFirstRun} />;
      break;
    case "pick":
      screen = <PickerScreen preselectId={shown.id} onStart={start} />;
      break;
    case "control":
      // The guard opens the workspace only for the selected characteristic.
      screen = selection !== null && user !== null && (
        <Suspense fallback={<div className="booting" aria-busy="true" />}>
          <WorkspaceScreen selection={selection} user={user} onLearn={(topic) => navigate({ name: "learn", topic })} />
        </Suspense>
      );
      break;
    case "catalog":
      screen = (
        <CatalogScreen
          tab={shown.tab}
          isAdmin={user?.role === "admin"}
          onTab={(tab) => navigate({ name: "catalog", tab })}
        />
      );
      break;
    case "learn":
      screen = (
        <LearnScreen
          topic={shown.topic}
          onTopic={(topic) => navigate({ name: "learn", topic })}
          onOpenScreen={(to) =>
            navigate(
              to === "msa"
                ? { name: "msa" }
                : selection !== null
                  ? { name: "control", id: selection.characteristic.id }
                  : pickRoute(),
            )
          }
        />
      );
      break;
    case "msa":
      screen = user !== null && <MsaScreen user={user} learnGrrHref={routeHash({ name: "learn", topic: "grr" })} />;
      break;
    case "journal":
      screen = user !== null && <JournalScreen user={user} />;
      break;
    case "verify":
      screen = <VerificationScreen />;
      break;
  }

  if (user === null || shown.name === "user") {
    return <CrashGuard key={shownHash}>{screen}</CrashGuard>;
  }
  return (
    <ConfigContext value={config}>
      <div className="shell">
        <Header
          user={user}
          route={shown}
          selection={selection}
          onNavigate={navigate}
          onSettings={() => setSettingsOpen(true)}
          onSignOut={signOut}
        />
        {busyRepeats > 0 && (
          <p className="shell__busy" role="status">
            {BUSY_RETRYING}
          </p>
        )}
        {user.id === null && <BootstrapBanner onCreateUsers={() => navigate({ name: "catalog", tab: "users" })} />}
        {user.id !== null && user.role === "admin" && (
          <RestoreBanner refreshKey={`${shownHash}:${settingsOpen}`} changesData={DATA_SCREENS.includes(shown.name)} />
        )}
        <div className="shell__screen">
          <CrashGuard key={shownHash}>
            <Suspense fallback={null}>{screen}</Suspense>
          </CrashGuard>
        </div>
        {settingsOpen && (
          <Suspense fallback={null}>
            {/* The bootstrap pseudo-user has no session: the data transfer waits for a real administrator. */}
            <SettingsDialog
              isAdmin={user.role === "admin" && user.id !== null}
              onSaved={setConfig}
              onClose={() => setSettingsOpen(false)}
              onVerify={() => {
                setSettingsOpen(false);
                navigate({ name: "verify" });
              }}
            />
          </Suspense>
        )}
      </div>
    </ConfigContext>
  );
}
