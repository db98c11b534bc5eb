// Operator letters of gauge studies: 0…25 → "A"…"Z", then "#27", "#28", …

export function operatorLetter(index: number): string {
  return Number.isInteger(index) && index >= 0 && index < 26 ? String.fromCharCode(65 + index) : `#${index + 1}`;
}
