// The user list (open to everybody: the sign-in terminal shows it).
import type { ApiClient } from "./client";

/** A user's role. */
export type Role = "controller" | "engineer" | "admin";

export interface User {
  id: number;
  name: string;
  role: Role;
  active: boolean;
}

export function listUsers(api: ApiClient): Promise<User[]> {
  return api.get<User[]>("/api/users");
}
