import type { CurrentUser } from "../lib/current-user";
import { roleLabel } from "../lib/roles";
import type { Selection } from "../lib/selection";
import { mayOpen } from "./guards";
import { pickRoute, type Route, type RouteName } from "./routes";

interface HeaderProps {
  user: CurrentUser;
  route: Route;
  selection: Selection | null;
  onNavigate: (r: Route) => void;
  onSettings: () => void;
  onSignOut: () => void;
}

interface Tab {
  label: string;
  /** Routes under which the tab is the current one. */
  current: RouteName[];
  open: () => void;
}

/** The bar over every screen: mark, open workspace, section tabs, user chip. */
export function Header({ user, route, selection, onNavigate, onSettings, onSignOut }: HeaderProps) {
  const workspace = route.name === "control" && selection !== null ? selection : null;
  const tabs: Tab[] = [
    {
      label: "Контроль",
      current: ["pick", "control"],
      open: () => onNavigate(selection !== null ? { name: "control", id: selection.characteristic.id } : pickRoute()),
    },
    { label: "Изделия", current: ["catalog"], open: () => onNavigate({ name: "catalog", tab: "items" }) },
    { label: "Журнал", current: ["journal"], open: () => onNavigate({ name: "journal" }) },
    { label: "MSA", current: ["msa"], open: () => onNavigate({ name: "msa" }) },
    { label: "Обучение", current: ["learn"], open: () => onNavigate({ name: "learn", topic: null }) },
    { label: "Настройки", current: [], open: onSettings },
  ];
  const withTabs = mayOpen(user.role, "journal");
  return (
    <header className="header">
      <span className="header__mark">ПК «Kvarta»</span>
      {workspace !== null && (
        <div className="header__path">
          <span className="header__path-text">
            {workspace.product.name} ▸ {workspace.operation.name} ▸ <b>{workspace.characteristic.name}</b>
          </span>
          <button
            type="button"
            className="header__change"
            onClick={() => onNavigate(pickRoute(workspace.characteristic.id))}
          >
            СМЕНИТЬ ▾
          </button>
        </div>
      )}
      {withTabs && (
        <nav className="header__tabs" aria-label="Разделы">
          {tabs.map((t) => (
            <button
              key={t.label}
              type="button"
              className="header__tab"
              aria-current={t.current.includes(route.name) ? "page" : undefined}
              onClick={t.open}
            >
              {t.label}
            </button>
          ))}
        </nav>
      )}
      <button type="button" className="header__chip" title="Выйти и сменить пользователя" onClick={onSignOut}>
        <span className="header__chip-who">
          {user.name} · {roleLabel(user.role)}
        </span>{" "}
        ⏻
      </button>
    </header>
  );
}

/** Shown while the bootstrap pseudo-user works: the first administrator is still to be made. */
export function BootstrapBanner({ onCreateUsers }: { onCreateUsers: () => void }) {
  return (
    <div className="bootstrap-banner" role="status">
      <span>
        {
          "🛠 Первичная настройка: создайте первого администратора — после этого вход только по выбору пользователя и PIN."
        }
      </span>
      <button type="button" className="button" onClick={onCreateUsers}>
        Создать пользователей →
      </button>
    </div>
  );
}
