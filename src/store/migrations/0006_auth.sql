-- Secrets, server-side sign-in sessions and service marks.

ALTER TABLE users ADD COLUMN secret_hash TEXT NOT NULL DEFAULT '';

CREATE TABLE auth_sessions (
  token      TEXT    PRIMARY KEY,
  user_id    INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  created_at TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  expires_at TEXT    NOT NULL
);

CREATE INDEX idx_auth_sessions_user ON auth_sessions (user_id);

CREATE TABLE app_meta (
  k TEXT PRIMARY KEY,
  v TEXT NOT NULL
);
