// The period summary of the protocol journal as a workbook, served at
// /api/report/summary. The figures come from the journal's own summary at
// the time of the request; the request only names the period, the kind and
// the passport of whoever makes the summary.
#pragma once

#include <string>
#include <string_view>

#include "report/meta.h"
#include "report/pieces.h"
#include "store/journal_records.h"
#include "util/error.h"

namespace report {

struct SummaryRequest {
  Meta Info;                             // operator, date and workshop are printed
  std::string Kind;                      // "SPC", "MSA", anything else for both; passed on unchanged
  store::ProtocolSummaryReport Summary;  // only From and To are read from a request
};

// "MSA — анализ измерительных систем", "SPC — контрольные карты процессов"
// for the trimmed, upper-cased kind; "все (SPC и MSA)" otherwise.
std::string SummaryKindRu(std::string_view kind);

// 100·part/total with one decimal and a decimal comma; "—" when total ≤ 0.
std::string SummaryShare(int64_t part, int64_t total);

// The workbook of req.Summary as the journal returned it. Errors: a sheet
// that cannot be created, serialisation.
util::Result<std::string> BuildSummaryXLSX(const SummaryRequest& req, const Signatures& signs);

}  // namespace report
