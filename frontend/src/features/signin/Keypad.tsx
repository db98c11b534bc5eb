// On-screen digits for the PIN, large enough for gloved fingers on terminals
// without a keyboard.

const KEYS = ["1", "2", "3", "4", "5", "6", "7", "8", "9"] as const;

interface KeypadProps {
  onDigit: (d: string) => void;
  onErase: () => void;
  disabled: boolean;
}

export function Keypad({ onDigit, onErase, disabled }: KeypadProps) {
  return (
    <div className="keypad" role="group" aria-label="Цифры PIN">
      {KEYS.map((d) => (
        <button key={d} type="button" className="keypad__key" disabled={disabled} onClick={() => onDigit(d)}>
          {d}
        </button>
      ))}
      <button
        type="button"
        className="keypad__key keypad__key--erase"
        aria-label="Стереть"
        disabled={disabled}
        onClick={onErase}
      >
        ⌫
      </button>
      <button type="button" className="keypad__key" disabled={disabled} onClick={() => onDigit("0")}>
        0
      </button>
    </div>
  );
}
