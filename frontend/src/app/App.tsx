import "./app.css";

/** The start page shown until the screens arrive. */
export function App() {
  return (
    <main className="start">
      <h1 className="start__mark">ПК «Kvarta»</h1>
      <p className="start__note">Интерфейс готовится: экраны появятся в следующих версиях.</p>
    </main>
  );
}
