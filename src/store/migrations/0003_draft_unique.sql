-- One draft per characteristic; any number of finished sessions.

CREATE UNIQUE INDEX idx_sessions_char_draft ON sessions (characteristic_id) WHERE status = 'draft';
