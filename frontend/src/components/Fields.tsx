// Labelled inputs of the editing forms (catalogue editor, settings).
import { useId, type ReactNode } from "react";
import { readNumber } from "../lib/read-number";
import "./fields.css";

/** Shown under a number field whose text is no number. */
export const NOT_A_NUMBER = "не число — сохранится пустым";

interface TextFieldProps {
  label: string;
  value: string;
  onChange: (v: string) => void;
  /** Suggestions offered under the input. */
  suggestions?: readonly string[];
  /** A number field: numeric keyboard and a mark when the text is no number. */
  numeric?: boolean;
  type?: "text" | "date";
  hint?: ReactNode;
  placeholder?: string;
  /** Several lines (lists: one entry per line). */
  multiline?: boolean;
  readOnly?: boolean;
  /** What happens to a number field's text that is no number; NOT_A_NUMBER when left out. */
  invalidNote?: string;
  /** The longest text the program takes for the field (lib/text-limits). */
  maxLength?: number;
}

export function TextField({
  label,
  value,
  onChange,
  suggestions,
  numeric = false,
  type = "text",
  hint,
  placeholder,
  multiline = false,
  readOnly = false,
  invalidNote = NOT_A_NUMBER,
  maxLength,
}: TextFieldProps) {
  const id = useId();
  const listId = `${id}-list`;
  const bad = numeric && value.trim() !== "" && readNumber(value) === null;
  return (
    <div className="field">
      <label className="field__label" htmlFor={id}>
        {label}
      </label>
      {multiline ? (
        <textarea
          id={id}
          className="field__input"
          rows={4}
          value={value}
          maxLength={maxLength}
          placeholder={placeholder}
          readOnly={readOnly}
          onChange={(e) => onChange(e.target.value)}
        />
      ) : (
        <input
          id={id}
          className="field__input"
          readOnly={readOnly}
          type={type}
          value={value}
          maxLength={maxLength}
          placeholder={placeholder}
          inputMode={numeric ? "decimal" : undefined}
          list={suggestions !== undefined && suggestions.length > 0 ? listId : undefined}
          aria-invalid={bad || undefined}
          onChange={(e) => onChange(e.target.value)}
        />
      )}
      {suggestions !== undefined && suggestions.length > 0 && (
        <datalist id={listId}>
          {suggestions.map((s) => (
            <option key={s} value={s} />
          ))}
        </datalist>
      )}
      {bad && <span className="field__warning">⚠ {invalidNote}</span>}
      {hint !== undefined && <span className="field__hint">{hint}</span>}
    </div>
  );
}

interface SelectFieldProps {
  label: string;
  value: string;
  onChange: (v: string) => void;
  options: readonly (readonly [string, string])[];
  hint?: ReactNode;
}

export function SelectField({ label, value, onChange, options, hint }: SelectFieldProps) {
  const id = useId();
  return (
    <div className="field">
      <label className="field__label" htmlFor={id}>
        {label}
      </label>
      <select id={id} className="field__input" value={value} onChange={(e) => onChange(e.target.value)}>
        {options.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </select>
      {hint !== undefined && <span className="field__hint">{hint}</span>}
    </div>
  );
}

interface CheckFieldProps {
  label: string;
  checked: boolean;
  onChange: (v: boolean) => void;
}

export function CheckField({ label, checked, onChange }: CheckFieldProps) {
  return (
    <label className="check">
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}
