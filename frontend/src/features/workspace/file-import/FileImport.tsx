import { useRef } from "react";
import { FileImportDialog } from "./FileImportDialog";
import { FT } from "./texts";
import { useFileImport, type ImportTarget } from "./use-file-import";
import "./file-import.css";

interface FileImportProps extends ImportTarget {
  headers: string[];
}

/** "Загрузить из файла…": the file chooser, then the preview dialog. */
export function FileImport({ headers, ...target }: FileImportProps) {
  const input = useRef<HTMLInputElement>(null);
  const importer = useFileImport(target);
  return (
    <>
      <button type="button" className="button" title={FT.openTitle} onClick={() => input.current?.click()}>
        {FT.open}
      </button>
      <input
        ref={input}
        type="file"
        hidden
        aria-label={FT.openTitle}
        accept=".csv,.txt,.xlsx,text/csv,text/plain,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
        onChange={(e) => {
          const file = e.target.files?.[0];
          // Cleared, so that choosing the same file again is noticed.
          e.target.value = "";
          if (file !== undefined) void importer.open(file);
        }}
      />
      {importer.state.phase !== "closed" && (
        <FileImportDialog
          importer={importer}
          headers={headers}
          canCut={target.kind === "subgroups" && headers.length > 1}
        />
      )}
    </>
  );
}
