// The audit trail as a workbook (GET /api/audit/export): the records newest
// first under a line naming when, for which objects and how many. The
// builder takes finished texts; it neither reads the store nor checks the
// chain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/error.h"

namespace report {

// One record as the workbook shows it. Changes holds one "поле: было →
// стало" per line; EntityID 0 leaves its cell blank.
struct AuditRow {
  int64_t ID = 0;
  std::string CreatedAt;  // UTC, as stored
  std::string Actor;
  std::string Action;  // as stored: "create", "update", …; shown in Russian
  std::string Entity;  // as stored: "product", "protocol", …
  int64_t EntityID = 0;
  std::string Details;
  std::string Changes;
  std::string Reason;
};

struct AuditSheet {
  std::string MadeAt;  // when the export was made, UTC
  std::string Entity;  // the entity filter, "" for all
  bool Cut = false;    // more records matched than the workbook holds
  std::vector<AuditRow> Rows;
};

// At most this many records go into one workbook (the newest).
inline constexpr int64_t kAuditSheetMaxRows = 100000;

// The action's Russian word ("create" → "создание", …); an unknown action
// as it is.
std::string_view AuditActionRu(std::string_view action);

// Errors: a sheet that cannot be created, serialisation.
util::Result<std::string> BuildAuditXLSX(const AuditSheet& sheet);

}  // namespace report
