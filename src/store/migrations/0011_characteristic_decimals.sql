-- How many decimals a characteristic's figures are shown with (0…6).
-- NULL: decided from the tolerance, the instrument's resolution or the
-- values typed.
ALTER TABLE characteristics ADD COLUMN decimals INTEGER;
