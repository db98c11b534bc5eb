// The client the screens use, replaceable in tests.
import { createContext, useContext } from "react";
import { api, type ApiClient } from "./client";

export const ApiContext = createContext<ApiClient>(api);

export function useApi(): ApiClient {
  return useContext(ApiContext);
}
