import "./sections.css";

/** A section whose screen is not in this version yet. */
export function SectionPlaceholder({ title }: { title: string }) {
  return (
    <main className="section-placeholder">
      <h1 className="screen-heading">{title}</h1>
      <p className="hint-note">Раздел появится в следующей версии программы.</p>
    </main>
  );
}
