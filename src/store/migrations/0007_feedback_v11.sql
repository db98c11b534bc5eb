-- Instrument verification data; protocol kinds (SPC/MSA) and voiding.

ALTER TABLE instruments ADD COLUMN unit TEXT NOT NULL DEFAULT '';
ALTER TABLE instruments ADD COLUMN verified_at TEXT NOT NULL DEFAULT '';
ALTER TABLE instruments ADD COLUMN verified_until TEXT NOT NULL DEFAULT '';

ALTER TABLE protocols ADD COLUMN kind TEXT NOT NULL DEFAULT 'SPC';
ALTER TABLE protocols ADD COLUMN voided_at TEXT NOT NULL DEFAULT '';
ALTER TABLE protocols ADD COLUMN voided_by TEXT NOT NULL DEFAULT '';
ALTER TABLE protocols ADD COLUMN void_reason TEXT NOT NULL DEFAULT '';

-- Gauge R&R snapshots are MSA protocols. json_extract fails on malformed
-- JSON and AND may evaluate either side first, so validity is tested inside
-- CASE: a snapshot that is not JSON stays SPC.
UPDATE protocols SET kind = 'MSA'
 WHERE (CASE WHEN json_valid(snapshot_json) THEN json_extract(snapshot_json, '$.chartType') END) = 'GRR';

CREATE INDEX idx_protocols_kind ON protocols (kind);
