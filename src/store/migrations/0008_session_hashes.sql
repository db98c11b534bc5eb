-- Sign-in sessions are kept by the SHA-256 of their token, never by the
-- token itself, so neither the database file nor a backup of it carries a
-- live session. Sessions stored before this change held plain tokens and
-- are dropped: their users sign in again.

DELETE FROM auth_sessions;
ALTER TABLE auth_sessions RENAME COLUMN token TO token_hash;
