-- The distribution model a characteristic's capability is judged on:
-- "normal" (the normal law, as before), "auto" (the first model that fits)
-- or one named model. Existing characteristics keep the normal law.
ALTER TABLE characteristics ADD COLUMN distribution TEXT NOT NULL DEFAULT 'normal';
