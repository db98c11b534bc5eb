-- The journal's list and text search read a narrow table beside the
-- protocols, whose snapshots make each row several pages long: the creation
-- time and kind for the filter, and the five searched texts folded to one
-- letter case (fold_case, defined by the program on its connection), so that
-- a search finds Cyrillic text in any case as it finds Latin. A trigger adds
-- the row of every new protocol; those columns of a protocol never change.
CREATE TABLE protocol_search (
  protocol_id INTEGER PRIMARY KEY REFERENCES protocols (id) ON DELETE CASCADE,
  created_at  TEXT    NOT NULL,
  kind        TEXT    NOT NULL,
  protocol_no TEXT    NOT NULL,
  param_name  TEXT    NOT NULL,
  part_name   TEXT    NOT NULL,
  operator    TEXT    NOT NULL,
  batch_no    TEXT    NOT NULL
);

INSERT INTO protocol_search
SELECT id, created_at, kind, fold_case(protocol_no), fold_case(param_name), fold_case(part_name),
       fold_case(operator), fold_case(batch_no)
  FROM protocols;

CREATE TRIGGER trg_protocols_search AFTER INSERT ON protocols
FOR EACH ROW
BEGIN
  INSERT INTO protocol_search
  VALUES (NEW.id, NEW.created_at, NEW.kind, fold_case(NEW.protocol_no), fold_case(NEW.param_name),
          fold_case(NEW.part_name), fold_case(NEW.operator), fold_case(NEW.batch_no));
END;

CREATE INDEX idx_protocol_search_created ON protocol_search (created_at);
CREATE INDEX idx_protocol_search_kind ON protocol_search (kind, created_at);

-- The period summary counts from this index alone, never touching the rows,
-- in the order of its groups (by product), so nothing is sorted.
CREATE INDEX idx_protocols_by_part ON protocols (part_name, kind, status, voided_at, created_at);
