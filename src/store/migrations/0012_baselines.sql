-- Fixed control limits: a baseline records the figures of a stable stretch
-- of a characteristic's data, so that later points are judged against them
-- instead of against limits recalculated from the points themselves.
--
-- The chart type and subgroup size the figures were made for; the centre
-- line and σ̂ (attribute charts: p̄, ū or c̄ as cl, no σ̂ and no limits, since
-- those depend on each sample's size); the limits of both charts of a pair
-- (cl_r is R̄, S̄ or MR̄); the number of points used; the excluded points as
-- a JSON list of {index, reason}; where the values came from (a protocol
-- number or "черновик"); who fixed the limits, when and why; and who
-- retired them, when and why. A baseline is never changed otherwise.
CREATE TABLE baselines (
  id                INTEGER PRIMARY KEY AUTOINCREMENT,
  characteristic_id INTEGER NOT NULL REFERENCES characteristics (id) ON DELETE RESTRICT,
  chart_type        TEXT    NOT NULL,
  subgroup_size     INTEGER NOT NULL,
  cl                REAL    NOT NULL,
  sigma             REAL,
  ucl               REAL,
  lcl               REAL,
  cl_r              REAL,
  ucl_r             REAL,
  lcl_r             REAL,
  points            INTEGER NOT NULL CHECK (points >= 2),
  excluded_json     TEXT    NOT NULL DEFAULT '[]',
  source            TEXT    NOT NULL DEFAULT '',
  reason            TEXT    NOT NULL,
  created_at        TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  created_by        TEXT    NOT NULL DEFAULT '',
  retired_at        TEXT,
  retired_by        TEXT,
  retire_reason     TEXT
);

-- At most one baseline in force per characteristic: two engineers fixing
-- limits at once end with one baseline, the other refused.
CREATE UNIQUE INDEX idx_baselines_active ON baselines (characteristic_id) WHERE retired_at IS NULL;

CREATE INDEX idx_baselines_characteristic ON baselines (characteristic_id, id);
