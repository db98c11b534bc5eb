// The server-side draft of the workspace: found on opening, written 600 ms
// after the last change, created by the first write. A typed value is never
// dropped: a failed write is tried again, a change made while a write runs is
// written after it, and a page that closes within the delay still sends it.
import { useEffect, useMemo, useState } from "react";
import { ApiError, errorMessage, type ApiClient } from "../../api/client";
import { createSession, getDraft, updateSession, updateSessionOnLeave, type Session } from "../../api/drafts";
import { T } from "./texts";

export const SAVE_DELAY_MS = 600;
/** Saving starts without the lookup's answer after this long. */
export const LOOKUP_GRACE_MS = 2000;
const RETRY_MS = 5000;

export interface DraftContent {
  cells: string[];
  batchNo: string;
}

export interface DraftHooks {
  /** The content to write, read when a write starts. */
  content: () => DraftContent;
  /** The lookup found a draft with content and nothing was typed yet. */
  onRestore: (draft: Session) => void;
  /** The lookup found a draft (its events are to be loaded). */
  onFound: (draft: Session) => void;
  onLine: (text: string, failed: boolean) => void;
}

function hhmm(d: Date): string {
  return d.toLocaleTimeString("ru-RU", { hour: "2-digit", minute: "2-digit" });
}

/** The draft's state and its writes; one per workspace. */
export class DraftSaver {
  private id: number | null = null;
  private gen = 0;
  private enabled = false;
  private typed = false;
  private dirty = false;
  private busy = false;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private creating: Promise<number> | null = null;
  /** A draft was just created again after a 404: another 404 waits before trying. */
  private recreated = false;
  private hooks: DraftHooks;

  constructor(
    private readonly api: ApiClient,
    private readonly characteristicId: number,
    private readonly userId: number | null,
    private readonly userName: string | null,
    hooks: DraftHooks,
  ) {
    this.hooks = hooks;
  }

  /** Replaces the callbacks (the screen's newest ones). */
  setHooks(hooks: DraftHooks): void {
    this.hooks = hooks;
  }

  /** The current draft id, or null. */
  draftId(): number | null {
    return this.id;
  }

  /** The generation; answers of requests started under an older one are dropped. */
  generation(): number {
    return this.gen;
  }

  /** Looks the draft up; saving starts with the answer or after the grace time. Returns a stop function. */
  open(): () => void {
    let live = true;
    const enable = () => {
      if (live && !this.enabled) {
        this.enabled = true;
        if (this.dirty && this.timer === undefined) {
          void this.flush();
        }
      }
    };
    const grace = setTimeout(enable, LOOKUP_GRACE_MS);
    getDraft(this.api, this.characteristicId)
      .then((draft) => {
        if (!live || draft === null || this.gen !== 0) {
          return;
        }
        this.id ??= draft.id;
        this.hooks.onFound(draft);
        const hasContent = draft.cells.some((c) => c.trim() !== "") || draft.batchNo.trim() !== "";
        if (hasContent && !this.typed) {
          this.hooks.onRestore(draft);
        }
      })
      .catch(() => {})
      .finally(enable);
    const leave = () => this.leave();
    window.addEventListener("pagehide", leave);
    window.addEventListener("beforeunload", leave);
    return () => {
      live = false;
      clearTimeout(grace);
      window.removeEventListener("pagehide", leave);
      window.removeEventListener("beforeunload", leave);
      // Leaving the workspace writes what is still pending.
      if (this.timer !== undefined) {
        clearTimeout(this.timer);
        this.timer = undefined;
        void this.flush();
      }
    };
  }

  /** Call on every change of the cells or the batch number. */
  changed(): void {
    this.typed = true;
    this.dirty = true;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.flush(), SAVE_DELAY_MS);
  }

  /** The draft's id, creating the draft when there is none. */
  ensure(): Promise<number> {
    if (this.id !== null) {
      return Promise.resolve(this.id);
    }
    if (this.creating === null) {
      const gen = this.gen;
      this.creating = createSession(this.api, this.characteristicId, this.userId)
        .then((session) => {
          if (gen !== this.gen) {
            throw new Error("протокол уже сохранён");
          }
          this.id = session.id;
          return session.id;
        })
        .finally(() => {
          this.creating = null;
        });
    }
    return this.creating;
  }

  /** A protocol closed the draft: forget it and start a new generation. */
  closed(): void {
    this.gen++;
    this.id = null;
    this.dirty = false;
    clearTimeout(this.timer);
    this.timer = undefined;
    // The closed draft's line no longer says anything about the cells.
    this.hooks.onLine("", false);
  }

  private async flush(): Promise<void> {
    this.timer = undefined;
    if (!this.enabled || this.busy || !this.dirty) {
      return;
    }
    this.busy = true;
    this.dirty = false;
    const gen = this.gen;
    const { cells, batchNo } = this.hooks.content();
    this.hooks.onLine(T.saving, false);
    try {
      const id = await this.ensure();
      await updateSession(this.api, id, cells, batchNo);
      this.recreated = false;
      if (gen === this.gen) {
        this.hooks.onLine(T.saved(hhmm(new Date())), false);
      }
    } catch (e) {
      if (gen === this.gen) {
        this.dirty = true;
        this.hooks.onLine(T.notSaved(errorMessage(e)), true);
        const status = e instanceof ApiError ? e.status : 0;
        if (status === 404 && this.id !== null) {
          // The draft was closed elsewhere (a protocol saved on another terminal): start a new one.
          this.id = null;
          this.timer ??= setTimeout(() => void this.flush(), this.recreated ? RETRY_MS : 0);
          this.recreated = true;
        } else if (status === 0 || status >= 500) {
          // No answer or a failing program: try again; a refused write waits for the next change.
          this.timer ??= setTimeout(() => void this.flush(), RETRY_MS);
        }
      }
    } finally {
      this.busy = false;
    }
    // Changes made while the write ran.
    if (this.dirty && this.timer === undefined) {
      this.timer = setTimeout(() => void this.flush(), SAVE_DELAY_MS);
    }
  }

  /** The page is going away: send a pending change with a request that outlives the page. */
  private leave(): void {
    if (this.dirty && this.enabled && this.id !== null) {
      const { cells, batchNo } = this.hooks.content();
      if (updateSessionOnLeave(this.id, cells, batchNo, this.userName)) {
        this.dirty = false;
      }
    }
  }
}

export interface DraftOptions extends Omit<DraftHooks, "onLine"> {
  api: ApiClient;
  characteristicId: number;
  userId: number | null;
  userName: string | null;
}

export interface Draft {
  saver: DraftSaver;
  /** The autosave line: "", "Сохранение…", "Черновик сохранён …" or "… НЕ сохранён: …". */
  line: string;
  failed: boolean;
}

export function useDraft({
  api,
  characteristicId,
  userId,
  userName,
  content,
  onRestore,
  onFound,
}: DraftOptions): Draft {
  const [line, setLine] = useState({ text: "", failed: false });
  const [saver] = useState(
    () =>
      new DraftSaver(api, characteristicId, userId, userName, {
        content,
        onRestore,
        onFound,
        onLine: (text, failed) => setLine({ text, failed }),
      }),
  );
  useEffect(() => {
    saver.setHooks({ content, onRestore, onFound, onLine: (text, failed) => setLine({ text, failed }) });
  });
  useEffect(() => saver.open(), [saver]);
  return useMemo(() => ({ saver, line: line.text, failed: line.failed }), [saver, line]);
}
