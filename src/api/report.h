// The workbook routes: /api/report/xlsx (SPC and attribute protocols),
// /api/report/grr (gauge R&R protocol) and /api/report/summary (the period
// summary of the protocol journal). Each decodes its body (members it does
// not know are ignored), reads the configuration once, recomputes the chart
// or study from the posted raw data (the analyses /api/compute and
// /api/msa/grr use), hands the finished figures to the report module's
// builder and sends the bytes; errors go out in the one error envelope
// (api::writeError).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "http/message.h"
#include "store/journal_records.h"
#include "util/error.h"

namespace api {

// Another method → 405 "поддерживается только POST" without Allow; a bad
// body → 400 "неверный JSON: " + cause; a build failure (the chart refused
// the data, the writer failed) → 422 with its text; else 200 with the
// workbook named SPC_<number or parameter>.xlsx.
void XLSXHandler(http::ResponseWriter& w, http::Request& r);

// Another method → 405 with Allow: POST; a bad body → 400; a method other
// than exactly "ARM", "ANOVA", "RANGE" → 400 "method: ARM, ANOVA или RANGE";
// a build failure (half a tolerance pair, the study refused the data, the
// writer) → 422; else 200 with GRR_<number or parameter>.xlsx.
void GRRXLSXHandler(http::ResponseWriter& w, http::Request& r);

// The period summary: the figures always come from the journal at the time
// of the request, through `summarize` (from, to, kind); only from and to of
// the posted summary are read.
class SummaryAPI {
 public:
  using Summarize = std::function<util::Result<store::ProtocolSummaryReport>(
      const std::string& from, const std::string& to, const std::string& kind)>;
  explicit SummaryAPI(Summarize summarize) : summarize_(std::move(summarize)) {}

  // Another method → 405 with Allow: POST; a bad body → 400; the journal's
  // summary failing → 500 "сводка не рассчитана: " + its text; a build
  // failure → 422; else 200 with Сводка[_from][_to].xlsx.
  void Handle(http::ResponseWriter& w, http::Request& r) const;

 private:
  Summarize summarize_;
};

}  // namespace api
