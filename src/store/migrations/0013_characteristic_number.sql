-- The characteristic's own number from the drawing or the measuring
-- program (a text such as "1.1" or "D67 H9"): files from measuring machines
-- name characteristics by it, so an import finds the one it updates.
-- NULL when the characteristic has none.
ALTER TABLE characteristics ADD COLUMN number TEXT;
