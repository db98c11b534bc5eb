// JSON forms of the AQDEF import's answers.
#pragma once

#include "api/aqdef_preview.h"
#include "json/json.h"
#include "store/import_records.h"

namespace api {

// {previewId, files, encoding, product {id, name, drawingNo}, operation {id,
// name}, part {number, name}, notes, notKept, characteristics [{number,
// status, characteristicId, changes, passport {name, unit, nominal, lsl,
// usl, dataKind, decimals}, values, excluded, skipped, draftCells,
// batchNo}]}; each value {value, attribute, date, batch, operator, gauge}.
json::Json ToJson(const AqdefPreview& p);
// {created, updated, unchanged, values}
json::Json ToJson(const store::ImportOutcome& o);

}  // namespace api
