// The longest texts the program takes, in characters, for the editors'
// maxLength. The program's own table (src/util/text_limits.h) decides: it
// refuses a longer text with its own message; these only stop typing there.
export const TEXT_LIMITS = {
  userName: 100,
  productName: 200,
  drawingNo: 100,
  operationName: 200,
  workshop: 100,
  characteristicName: 200,
  unit: 20,
  instrumentDesignation: 100,
  instrumentKind: 100,
  instrumentNote: 1000,
  changeReason: 1000,
  protocolTemplate: 100,
  signRole: 100,
  signName: 100,
} as const;
