import { Suspense, lazy, useState } from "react";
import { useConfig } from "../../api/config-context";
import { StatusBadge } from "../../components/StatusBadge";
import type { Thresholds } from "../../api/config";
import type { StatusLevel } from "../../api/compute";
import {
  ARTICLES,
  GROUP_TITLES,
  findArticle,
  searchArticles,
  type Article,
  type ArticleGroup,
  type Illustration,
} from "./articles";
import { EXAMPLE_CPK } from "./examples";
import { T } from "./texts";
import "./learn.css";

// ECharts comes with the illustrations, not with the first screen.
const ExampleChartPair = lazy(() => import("./charts").then((m) => ({ default: m.ExampleChartPair })));
const ExampleShareChart = lazy(() => import("./charts").then((m) => ({ default: m.ExampleShareChart })));

export type LearnScreenTarget = "control" | "msa";

interface LearnProps {
  topic: string | null;
  onTopic: (id: string | null) => void;
  onOpenScreen: (screen: LearnScreenTarget) => void;
}

/** The learning section: the index of articles, or one article. */
export function LearnScreen({ topic, onTopic, onOpenScreen }: LearnProps) {
  const article = findArticle(topic);
  return (
    <main className="learn">
      {article === undefined ? (
        <Index onTopic={onTopic} />
      ) : (
        <ArticleView article={article} onTopic={onTopic} onOpenScreen={onOpenScreen} />
      )}
    </main>
  );
}

const GROUPS: readonly ArticleGroup[] = ["spc", "msa"];

function Index({ onTopic }: { onTopic: (id: string) => void }) {
  const [query, setQuery] = useState("");
  const found = searchArticles(query);
  return (
    <div className="learn__index">
      <h1 className="screen-heading">{T.heading}</h1>
      <input
        type="search"
        className="learn__search"
        value={query}
        placeholder={T.search}
        onChange={(e) => setQuery(e.target.value)}
      />
      {found.length === 0 && <p className="hint-note">{T.notFound}</p>}
      <div className="learn__groups">
        {GROUPS.map((g) => {
          const items = found.filter((a) => a.group === g);
          return items.length === 0 ? null : (
            <section key={g} className="learn__group" aria-label={GROUP_TITLES[g]}>
              <h2 className="learn__group-title">{GROUP_TITLES[g]}</h2>
              <ul className="learn__list">
                {items.map((a) => (
                  <li key={a.id}>
                    <button type="button" className="learn__item" onClick={() => onTopic(a.id)}>
                      <span className="learn__item-title">{a.title}</span>
                      <span className="learn__item-min">{T.minutes(a.minutes)}</span>
                    </button>
                  </li>
                ))}
              </ul>
            </section>
          );
        })}
      </div>
    </div>
  );
}

function ArticleView({ article: a, onTopic, onOpenScreen }: { article: Article } & Omit<LearnProps, "topic">) {
  return (
    <article className="learn__article">
      <button type="button" className="button learn__back" onClick={() => onTopic(null)}>
        {T.back}
      </button>
      <header className="learn__head">
        <h1 className="screen-heading">{a.title}</h1>
        <p className="learn__meta">
          {GROUP_TITLES[a.group]} · {T.minutes(a.minutes)}
        </p>
      </header>
      <section className="learn__section">
        <h2>{T.what}</h2>
        {a.what.map((p) => (
          <p key={p}>{p}</p>
        ))}
      </section>
      <section className="learn__section">
        <h2>{T.why}</h2>
        {a.why.map((p) => (
          <p key={p}>{p}</p>
        ))}
      </section>
      <section className="learn__section">
        <h2>{T.read}</h2>
        <ul>
          {a.read.map((p) => (
            <li key={p}>{p}</li>
          ))}
        </ul>
      </section>
      {a.illustration !== undefined && <IllustrationView kind={a.illustration} />}
      {a.screen !== undefined && (
        <button
          type="button"
          className="button button--primary learn__open"
          onClick={() => onOpenScreen(a.screen as LearnScreenTarget)}
        >
          {T.open(T.screens[a.screen])}
        </button>
      )}
      {a.seeAlso.length > 0 && (
        <nav className="learn__see" aria-label={T.seeAlso}>
          <h2>{T.seeAlso}</h2>
          <ul>
            {a.seeAlso.map((id) => {
              const other = ARTICLES.find((x) => x.id === id);
              return other === undefined ? null : (
                <li key={id}>
                  <button type="button" className="learn__link" onClick={() => onTopic(id)}>
                    {other.title}
                  </button>
                </li>
              );
            })}
          </ul>
        </nav>
      )}
    </article>
  );
}

/** The status a Cpk gets under the thresholds. */
export function statusOf(cpk: number, t: Thresholds): StatusLevel {
  if (cpk >= t.excellent) {
    return "excellent";
  }
  if (cpk >= t.acceptable) {
    return "acceptable";
  }
  return cpk >= t.warning ? "warning" : "critical";
}

const DEFAULT_THRESHOLDS: Thresholds = { excellent: 1.67, acceptable: 1.33, warning: 1 };

function IllustrationView({ kind }: { kind: Illustration }) {
  const config = useConfig();
  if (kind === "badges") {
    const t = config?.thresholds ?? DEFAULT_THRESHOLDS;
    return (
      <figure className="learn__figure">
        <figcaption>{T.badgesCaption}</figcaption>
        <div className="learn__badges">
          {EXAMPLE_CPK.map((cpk) => (
            <StatusBadge key={cpk} level={statusOf(cpk, t)} cpk={cpk} thresholds={t} withThreshold />
          ))}
        </div>
      </figure>
    );
  }
  return (
    <figure className="learn__figure">
      <Suspense fallback={<p className="hint-note">{T.chartLoading}</p>}>
        {kind === "chart" ? <ExampleChartPair /> : <ExampleShareChart grr={config?.grr ?? null} />}
      </Suspense>
    </figure>
  );
}
