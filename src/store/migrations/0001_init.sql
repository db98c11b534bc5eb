-- Catalogue, measurement sessions, protocols and the configuration document.

CREATE TABLE users (
  id     INTEGER PRIMARY KEY AUTOINCREMENT,
  name   TEXT    NOT NULL,
  role   TEXT    NOT NULL CHECK (role IN ('controller', 'engineer', 'admin')),
  active INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE instruments (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  designation TEXT    NOT NULL,
  kind        TEXT    NOT NULL DEFAULT '',
  resolution  REAL,
  range_min   REAL,
  range_max   REAL,
  note        TEXT    NOT NULL DEFAULT '',
  active      INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE products (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  name       TEXT    NOT NULL,
  drawing_no TEXT    NOT NULL DEFAULT '',
  active     INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE operations (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  product_id INTEGER NOT NULL REFERENCES products (id) ON DELETE CASCADE,
  name       TEXT    NOT NULL,
  workshop   TEXT    NOT NULL DEFAULT '',
  active     INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE characteristics (
  id            INTEGER PRIMARY KEY AUTOINCREMENT,
  operation_id  INTEGER NOT NULL REFERENCES operations (id) ON DELETE CASCADE,
  name          TEXT    NOT NULL,
  unit          TEXT    NOT NULL DEFAULT '',
  nominal       REAL,
  lsl           REAL,
  usl           REAL,
  data_kind     TEXT    NOT NULL DEFAULT 'variable' CHECK (data_kind IN ('variable', 'attribute')),
  subgroup_size INTEGER NOT NULL DEFAULT 1 CHECK (subgroup_size >= 1),
  instrument_id INTEGER REFERENCES instruments (id) ON DELETE SET NULL,
  chart_type    TEXT    NOT NULL DEFAULT '',
  active        INTEGER NOT NULL DEFAULT 1
);

-- A characteristic with measurement history cannot be deleted (RESTRICT).
CREATE TABLE sessions (
  id                INTEGER PRIMARY KEY AUTOINCREMENT,
  characteristic_id INTEGER NOT NULL REFERENCES characteristics (id) ON DELETE RESTRICT,
  user_id           INTEGER REFERENCES users (id) ON DELETE SET NULL,
  batch_no          TEXT    NOT NULL DEFAULT '',
  status            TEXT    NOT NULL DEFAULT 'draft' CHECK (status IN ('draft', 'done')),
  values_json       TEXT    NOT NULL DEFAULT '[]',
  created_at        TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  updated_at        TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

CREATE TABLE protocols (
  id                INTEGER PRIMARY KEY AUTOINCREMENT,
  protocol_no       TEXT    NOT NULL UNIQUE,
  characteristic_id INTEGER REFERENCES characteristics (id) ON DELETE SET NULL,
  session_id        INTEGER REFERENCES sessions (id) ON DELETE SET NULL,
  user_id           INTEGER REFERENCES users (id) ON DELETE SET NULL,
  snapshot_json     TEXT    NOT NULL,
  created_at        TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

-- At most one row: the reference configuration document.
CREATE TABLE config (
  id   INTEGER PRIMARY KEY CHECK (id = 1),
  json TEXT    NOT NULL
);

-- The database keeps updated_at; recursive triggers are off, so this update
-- does not fire the trigger again.
CREATE TRIGGER trg_sessions_updated AFTER UPDATE ON sessions
FOR EACH ROW
BEGIN
  UPDATE sessions SET updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = NEW.id;
END;

CREATE INDEX idx_operations_product ON operations (product_id);
CREATE INDEX idx_characteristics_operation ON characteristics (operation_id);
CREATE INDEX idx_sessions_characteristic ON sessions (characteristic_id);
CREATE INDEX idx_protocols_created ON protocols (created_at);
