import "./notes.css";

/** A failure shown where it happened: "⚠ <message>". The message is plain text. */
export function ErrorNote({ message }: { message: string }) {
  return (
    <p className="error-note" role="alert">
      ⚠ <span>{message}</span>
    </p>
  );
}
