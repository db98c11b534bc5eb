// User roles and how they are named on screen.
import type { Role } from "../api/users";

const ROLE_LABELS: Readonly<Record<Role, string>> = {
  controller: "Контролёр",
  engineer: "Инженер по качеству",
  admin: "Администратор",
};

/** The label of a role; an unknown role text is shown as is. */
export function roleLabel(role: string): string {
  return Object.hasOwn(ROLE_LABELS, role) ? ROLE_LABELS[role as Role] : role;
}
