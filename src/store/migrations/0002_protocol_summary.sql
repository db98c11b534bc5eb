-- Summary columns, so the journal can search and filter without parsing snapshots.

ALTER TABLE protocols ADD COLUMN param_name TEXT NOT NULL DEFAULT '';
ALTER TABLE protocols ADD COLUMN part_name TEXT NOT NULL DEFAULT '';
ALTER TABLE protocols ADD COLUMN operator TEXT NOT NULL DEFAULT '';
ALTER TABLE protocols ADD COLUMN batch_no TEXT NOT NULL DEFAULT '';
ALTER TABLE protocols ADD COLUMN status TEXT NOT NULL DEFAULT '';

CREATE INDEX idx_protocols_param ON protocols (param_name);
