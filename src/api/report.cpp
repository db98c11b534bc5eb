#include "api/report.h"

#include <nlohmann/json.hpp>

#include "api/answer.h"
#include "api/report_json.h"
#include "api/texts.h"
#include "compute/analysis.h"
#include "msa/grr.h"
#include "refdata/cache.h"
#include "report/filename.h"
#include "report/texts.h"
#include "report/xlsx.h"
#include "report/xlsx_attribute.h"
#include "report/xlsx_grr.h"
#include "report/xlsx_summary.h"

namespace api {

namespace {

constexpr std::string_view kSummaryFailed = "сводка не рассчитана: ";

template <class Request>
bool readRequest(http::ResponseWriter& w, http::Request& r, Request& req) {
  return decodeBody(w, r, [&req](const Json& v) { return decode(v, req); });
}

report::Signatures signaturesOf(const refdata::Config& cfg) {
  return {cfg.signAuthorRole, cfg.signCheckerRole, cfg.signCheckerName};
}

// The chart analysed as /api/compute analyses it (the same capability model
// included), except that two limits count as a tolerance when either is
// non-zero; then its workbook.
util::Result<std::string> spcWorkbook(const report::Request& req) {
  const refdata::Config cfg = refdata::Load();
  compute::ChartInput in;
  in.chartType = req.ChartType;
  if (compute::IsAttributeChart(req.ChartType)) {
    in.counts = req.Counts;
    in.sampleSizes = req.SampleSizes;
    in.sampleSize = req.SampleSize;
    auto analysed = compute::AnalyseAttributeChart(in, cfg.ruleSet);
    if (!analysed) return analysed.error();
    return report::BuildAttributeXLSX(req, *analysed, signaturesOf(cfg));
  }
  in.values = req.Values;
  in.subgroups = &req.Subgroups;
  in.tolerances = req.Tolerances;
  in.distribution = req.Distribution;
  auto analysed = compute::AnalyseVariableChart(in,
                                                {cfg.thresholds, cfg.ruleSet, compute::ToleranceTest::AnyLimitNonZero});
  if (!analysed) return analysed.error();
  return report::BuildXLSX(req, *analysed, signaturesOf(cfg));
}

// Both limits → the tolerance; neither → none; one alone is refused.
util::Result<std::optional<msa::Tolerance>> grrTolerance(const report::GRRRequest& req) {
  if (req.USL && req.LSL) return std::optional<msa::Tolerance>(msa::Tolerance{*req.USL, *req.LSL});
  if (!req.USL && !req.LSL) return std::optional<msa::Tolerance>();
  return util::Error(std::string(text::kTolerancePair));
}

// The study of a known method computed and graded with the configured
// thresholds; then its workbook.
util::Result<std::string> grrWorkbook(const report::GRRRequest& req) {
  auto tol = grrTolerance(req);
  if (!tol) return tol.error();
  const refdata::Config cfg = refdata::Load();
  const msa::VerdictThresholds t = msa::ConfiguredThresholds(cfg.grr.acceptPct, cfg.grr.conditionalPct, cfg.grr.minNdc);
  report::GRRStudy study;
  if (req.Method == "RANGE") {
    auto r = msa::ComputeRange(req.A, req.B, *tol);
    if (!r) return r.error();
    r->ApplyThresholds(t);
    study.range = std::move(*r);
  } else {
    auto r = req.Method == "ARM" ? msa::ComputeARM(req.Data, *tol) : msa::ComputeANOVA(req.Data, *tol);
    if (!r) return r.error();
    r->ApplyThresholds(t);
    study.crossed = std::move(*r);
  }
  return report::BuildGRRXLSX(req, *tol, study, t, signaturesOf(cfg));
}

}  // namespace

void XLSXHandler(http::ResponseWriter& w, http::Request& r) {
  if (!requirePost(w, r, AllowHeader::Omit)) return;
  report::Request req;
  if (!readRequest(w, r, req)) return;
  auto bytes = spcWorkbook(req);
  if (!bytes) {
    writeError(w, 422, bytes.error().message());
    return;
  }
  sendWorkbook(w, *bytes, "protocol.xlsx", report::reportFilename(req.meta.ProtocolNo, req.ParamName));
}

void GRRXLSXHandler(http::ResponseWriter& w, http::Request& r) {
  if (!requirePost(w, r)) return;
  report::GRRRequest req;
  if (!readRequest(w, r, req)) return;
  if (!report::grrMethodKnown(req.Method)) {
    writeError(w, 400, text::kGRRMethod);
    return;
  }
  auto bytes = grrWorkbook(req);
  if (!bytes) {
    writeError(w, 422, bytes.error().message());
    return;
  }
  sendWorkbook(w, *bytes, "grr.xlsx", report::grrFilename(req.meta.ProtocolNo, req.ParamName));
}

void SummaryAPI::handle(http::ResponseWriter& w, http::Request& r) const {
  if (!requirePost(w, r)) return;
  report::SummaryRequest req;
  if (!readRequest(w, r, req)) return;
  auto summary = summarize_(req.Summary.From, req.Summary.To, req.Kind);
  if (!summary) {
    writeError(w, 500, std::string(kSummaryFailed) + summary.error().message());
    return;
  }
  req.Summary = std::move(*summary);
  auto bytes = report::BuildSummaryXLSX(req, signaturesOf(refdata::Load()));
  if (!bytes) {
    writeError(w, 422, bytes.error().message());
    return;
  }
  sendWorkbook(w, *bytes, "summary.xlsx", report::summaryFilename(req.Summary.From, req.Summary.To));
}

}  // namespace api
