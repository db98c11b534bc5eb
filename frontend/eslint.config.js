// Lint of the interface. Besides the usual checks it keeps the layers apart:
// shared code (api, lib, components, testing) imports no screen and not the
// shell; a screen (features/<name>) imports no other screen and not the shell;
// and no module imports itself back through others.
import { readdirSync } from "node:fs";
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import importX, { createNodeResolver } from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";

const features = readdirSync(`${import.meta.dirname}/src/features`, { withFileTypes: true })
  .filter((d) => d.isDirectory())
  .map((d) => d.name);

const shared = ["./src/api", "./src/lib", "./src/components", "./src/testing"];

const zones = [
  ...shared.map((target) => ({
    target,
    from: ["./src/features", "./src/app"],
    message: "Shared code must not depend on screens or the shell.",
  })),
  ...features.map((name) => ({
    target: `./src/features/${name}`,
    from: ["./src/app", ...features.filter((n) => n !== name).map((n) => `./src/features/${n}`)],
    message: "A screen may use shared code only; move what two screens need into src/lib or src/components.",
  })),
];

export default tseslint.config(
  { ignores: ["dist/", "node_modules/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["src/**/*.{ts,tsx}"],
    plugins: { "import-x": importX, "react-hooks": reactHooks },
    settings: {
      "import-x/resolver-next": [createNodeResolver({ extensions: [".ts", ".tsx", ".js"] })],
      "import-x/extensions": [".ts", ".tsx", ".js"],
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
    },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "import-x/no-restricted-paths": ["error", { zones }],
      "import-x/no-cycle": ["error", { ignoreExternal: true }],
      "import-x/no-self-import": "error",
    },
  },
);
