// Who works at the terminal.
import type { Role } from "../api/users";

export interface CurrentUser {
  /** null for the bootstrap pseudo-user. */
  id: number | null;
  name: string;
  role: Role;
}

/** Signed in without a request while the user table is empty. */
export const BOOTSTRAP_USER: CurrentUser = { id: null, name: "Первичная настройка", role: "admin" };
