import { Component, type ReactNode } from "react";

interface Props {
  /** Shown instead of the children when drawing them fails. */
  fallback: ReactNode;
  children: ReactNode;
}

/**
 * Keeps a snapshot that cannot be drawn from taking the screen down: its
 * drawing is replaced by the damage message, the rest of the panel stays.
 */
export class StudyBoundary extends Component<Props, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  override componentDidCatch(error: unknown) {
    console.error("Журнал: снимок не отрисован:", error);
  }

  override render() {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}
