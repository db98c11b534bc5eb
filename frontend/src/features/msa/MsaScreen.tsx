import { useState } from "react";
import type { CurrentUser } from "../../lib/current-user";
import { GrrTab } from "./GrrTab";
import { StabilityTab } from "./StabilityTab";
import { T } from "./texts";
import "./msa.css";

type Tab = "grr" | "stability";

interface MsaScreenProps {
  user: CurrentUser;
  /** Where the gauge study memo's learning link leads; null: no link. */
  learnGrrHref: string | null;
}

/** The MSA section: the gauge R&R study and the stability check of an instrument. */
export function MsaScreen({ user, learnGrrHref }: MsaScreenProps) {
  const [tab, setTab] = useState<Tab>("grr");
  return (
    <div className="msa">
      <div className="msa__tabs" role="tablist" aria-label="MSA">
        {(
          [
            ["grr", T.tabGrr],
            ["stability", T.tabStability],
          ] as const
        ).map(([id, title]) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            className="msa__tab"
            onClick={() => setTab(id)}
          >
            {title}
          </button>
        ))}
      </div>
      <div role="tabpanel" className="msa__panel">
        {tab === "grr" ? <GrrTab user={user} learnHref={learnGrrHref} /> : <StabilityTab />}
      </div>
    </div>
  );
}
