import { Component, type ErrorInfo, type ReactNode } from "react";
import { errorMessage } from "../api/client";

interface State {
  error: unknown;
  failed: boolean;
}

/**
 * Catches a rendering failure of the screen inside it and offers a reload.
 * The shell gives it the route as its key, so a new route builds it anew.
 */
export class CrashGuard extends Component<{ children: ReactNode }, State> {
  override state: State = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("Аварийное завершение экрана:", error, info.componentStack);
  }

  override render() {
    if (!this.state.failed) {
      return this.props.children;
    }
    return (
      <main className="crash" role="alert">
        <h1 className="crash__title">⚠ Экран аварийно завершился</h1>
        <p>
          {
            "Введённые измерения автосохранены в черновике и будут восстановлены. Нажмите «Перезагрузить» и сообщите инженеру текст ошибки:"
          }
        </p>
        <pre className="crash__message">{errorMessage(this.state.error)}</pre>
        <button type="button" className="button button--primary" onClick={() => window.location.reload()}>
          Перезагрузить
        </button>
      </main>
    );
  }
}
