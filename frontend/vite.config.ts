import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The program serves the built files itself from "/": index.html at the root,
// hashed bundles under /assets/. `npm run dev` forwards /api to a locally
// running program on its default LAN port.
export default defineConfig({
  base: "/",
  plugins: [react()],
  // Workbook fixtures of the tests are imported as data (`?inline`).
  assetsInclude: ["**/*.xlsx"],
  build: {
    outDir: "dist",
    assetsDir: "assets",
    emptyOutDir: true,
  },
  server: {
    proxy: {
      "/api": "http://127.0.0.1:8080",
    },
  },
  test: {
    environment: "node",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
