-- The audit trail as a hash chain. Every record keeps the changed fields
-- before and after (JSON text, '' when none), the reason given for the
-- change, its position in the chain, the hash of its predecessor and its own
-- hash (the canonical form is written down in store/audit_chain.h).
--
-- The runner executes this script in one transaction in two parts: the part
-- before the program-step line, then the program's step named on that line
-- (it chains the rows already in the log: SQLite has no SHA-256), then the
-- rest. So the rows are chained before the triggers that forbid changing
-- them exist.

ALTER TABLE audit_log ADD COLUMN changes TEXT NOT NULL DEFAULT '';
ALTER TABLE audit_log ADD COLUMN reason TEXT NOT NULL DEFAULT '';
ALTER TABLE audit_log ADD COLUMN chain_pos INTEGER;
ALTER TABLE audit_log ADD COLUMN prev_hash TEXT NOT NULL DEFAULT '';
ALTER TABLE audit_log ADD COLUMN hash TEXT NOT NULL DEFAULT '';

-- program-step: chain-audit-log

-- Two records can never take one position: the chain cannot fork.
CREATE UNIQUE INDEX idx_audit_chain_pos ON audit_log (chain_pos);

CREATE TRIGGER audit_log_no_update BEFORE UPDATE ON audit_log
BEGIN
  SELECT RAISE(ABORT, 'записи журнала аудита не изменяются');
END;

CREATE TRIGGER audit_log_no_delete BEFORE DELETE ON audit_log
BEGIN
  SELECT RAISE(ABORT, 'записи журнала аудита не удаляются');
END;
