import { T } from "./texts";

/** The short memo on gauge studies, with the link to the learning topic when the caller gives one. */
export function GrrMemo({ learnHref }: { learnHref: string | null }) {
  return (
    <article className="msa-panel msa-memo" aria-label={T.memoTitle}>
      <h2 className="msa-panel__title">{T.memoTitle}</h2>
      {T.memo.map(([head, text]) => (
        <section key={head}>
          <h3>{head}</h3>
          <p>{text}</p>
        </section>
      ))}
      {learnHref !== null && (
        <a className="msa-memo__link" href={learnHref}>
          {T.memoLink}
        </a>
      )}
    </article>
  );
}
