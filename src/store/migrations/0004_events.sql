-- Process events of a measurement session (readjustment, tool change, new batch …).

CREATE TABLE session_events (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  session_id  INTEGER NOT NULL REFERENCES sessions (id) ON DELETE CASCADE,
  point_index INTEGER NOT NULL DEFAULT 0,
  event_type  TEXT    NOT NULL,
  comment     TEXT    NOT NULL DEFAULT '',
  created_by  TEXT    NOT NULL DEFAULT '',
  created_at  TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

CREATE INDEX idx_session_events_session ON session_events (session_id);
