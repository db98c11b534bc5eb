import type { Selection } from "../../lib/selection";
import "./workspace.css";

/** Stands where the measurement workspace will open: the selection, no results. */
export function WorkspacePlaceholder({ selection }: { selection: Selection }) {
  const { product, operation, characteristic } = selection;
  return (
    <main className="workspace-placeholder">
      <h1 className="screen-heading">Экран измерений</h1>
      <p className="workspace-placeholder__path">
        {product.name} ▸ {operation.name} ▸ <b>{characteristic.name}</b>
      </p>
    </main>
  );
}
