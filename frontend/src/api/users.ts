// The user list (open to everybody: the sign-in terminal shows it).
import type { Role } from "../lib/roles";
import type { ApiClient } from "./client";

export interface User {
  id: number;
  name: string;
  role: Role;
  active: boolean;
}

export function listUsers(api: ApiClient): Promise<User[]> {
  return api.get<User[]>("/api/users");
}
