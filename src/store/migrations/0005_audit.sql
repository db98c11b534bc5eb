-- The audit trail: rows are only ever appended.

CREATE TABLE audit_log (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  created_at TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  actor      TEXT    NOT NULL DEFAULT '',
  action     TEXT    NOT NULL,
  entity     TEXT    NOT NULL,
  entity_id  INTEGER NOT NULL DEFAULT 0,
  details    TEXT    NOT NULL DEFAULT ''
);

CREATE INDEX idx_audit_id_desc ON audit_log (id DESC);
CREATE INDEX idx_audit_entity ON audit_log (entity, entity_id);
