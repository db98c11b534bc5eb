// The configuration the shell loaded (at start-up and after each sign-in);
// null until it has arrived, and screens then use the defaults.
import { createContext, useContext } from "react";
import type { Config } from "./config";

export const ConfigContext = createContext<Config | null>(null);

export function useConfig(): Config | null {
  return useContext(ConfigContext);
}
