import { T } from "./texts";
import type { PasteChoice } from "./use-grid";

/** "Какой столбец — значения?" with one button per choice of the pasted log's columns. */
export function PasteChooser({ choice }: { choice: PasteChoice }) {
  return (
    <div className="ws-choose" role="group" aria-label={T.pasteChoose}>
      <span>{T.pasteChoose}</span>
      {choice.options.map((columns, k) => (
        <button key={k} type="button" className="button" onClick={() => choice.pick(k)}>
          {columns.map((c) => c.name).join(" + ")}
        </button>
      ))}
      <button type="button" className="button" onClick={() => choice.pick(null)}>
        {T.pasteChooseCancel}
      </button>
    </div>
  );
}
