// Sign-in endpoints.
import type { Role } from "./users";
import type { ApiClient } from "./client";

/** A user record as the sign-in endpoints answer it. */
export interface SignedUser {
  id: number;
  name: string;
  role: Role;
  active: boolean;
}

export interface Credentials {
  userId: number;
  secret: string;
}

/** 200 with the user and a session cookie; 409 when the user has no secret yet. */
export function login(api: ApiClient, c: Credentials): Promise<SignedUser> {
  return api.post<SignedUser>("/api/auth/login", c);
}

/** First sign-in: sets the secret and opens a session. */
export function setSecret(api: ApiClient, c: Credentials): Promise<SignedUser> {
  return api.post<SignedUser>("/api/auth/set-secret", c);
}

export function logout(api: ApiClient): Promise<void> {
  return api.post<void>("/api/auth/logout");
}

/** The user of the browser's live session; 401 without one. */
export function me(api: ApiClient): Promise<SignedUser> {
  return api.get<SignedUser>("/api/auth/me");
}
