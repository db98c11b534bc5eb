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
bool ReadRequest(http::ResponseWriter& w, http::Request& r, Request& req) {
  return DecodeBody(w, r, [&req](const Json& v) { return Decode(v, req); });
}

report::Signatures SignaturesOf(const refdata::Config& cfg) {
  return {cfg.SignAuthorRole, cfg.SignCheckerRole, cfg.SignCheckerName};
}

// The chart analysed as /api/compute analyses it (the same capability model
// included), except that two limits count as a tolerance when either is
// non-zero; then its workbook.
util::Result<std::string> SpcWorkbook(const report::Request& req) {
  const refdata::Config cfg = refdata::Load();
  compute::ChartInput in;
  in.ChartType = req.ChartType;
  if (compute::IsAttributeChart(req.ChartType)) {
    in.Counts = req.Counts;
    in.SampleSizes = req.SampleSizes;
    in.SampleSize = req.SampleSize;
    auto analysed = compute::AnalyseAttributeChart(in, cfg.RuleSet);
    if (!analysed) return analysed.error();
    return report::BuildAttributeXLSX(req, *analysed, SignaturesOf(cfg));
  }
  in.Values = req.Values;
  in.SubgroupValues = &req.SubgroupValues;
  in.Tolerance = req.Tolerance;
  in.Distribution = req.Distribution;
  auto analysed = compute::AnalyseVariableChart(
      in, {cfg.CapabilityThresholds, cfg.RuleSet, compute::ToleranceTest::AnyLimitNonZero});
  if (!analysed) return analysed.error();
  return report::BuildXLSX(req, *analysed, SignaturesOf(cfg));
}

// Both limits → the tolerance; neither → none; one alone is refused.
util::Result<std::optional<msa::Tolerance>> GrrTolerance(const report::GRRRequest& req) {
  if (req.USL && req.LSL) return std::optional<msa::Tolerance>(msa::Tolerance{*req.USL, *req.LSL});
  if (!req.USL && !req.LSL) return std::optional<msa::Tolerance>();
  return util::Error(std::string(text::kTolerancePair));
}

// The study of a known method computed and graded with the configured
// thresholds; then its workbook.
util::Result<std::string> GrrWorkbook(const report::GRRRequest& req) {
  auto tol = GrrTolerance(req);
  if (!tol) return tol.error();
  const refdata::Config cfg = refdata::Load();
  const msa::VerdictThresholds t = msa::ConfiguredThresholds(cfg.Grr.AcceptPct, cfg.Grr.ConditionalPct, cfg.Grr.MinNdc);
  report::GRRStudy study;
  if (req.Method == "RANGE") {
    auto r = msa::ComputeRange(req.A, req.B, *tol);
    if (!r) return r.error();
    r->ApplyThresholds(t);
    study.Range = std::move(*r);
  } else {
    auto r = req.Method == "ARM" ? msa::ComputeARM(req.Data, *tol) : msa::ComputeANOVA(req.Data, *tol);
    if (!r) return r.error();
    r->ApplyThresholds(t);
    study.Crossed = std::move(*r);
  }
  return report::BuildGRRXLSX(req, *tol, study, t, SignaturesOf(cfg));
}

}  // namespace

void XLSXHandler(http::ResponseWriter& w, http::Request& r) {
  if (!RequirePost(w, r, AllowHeader::Omit)) return;
  report::Request req;
  if (!ReadRequest(w, r, req)) return;
  auto bytes = SpcWorkbook(req);
  if (!bytes) {
    WriteError(w, 422, bytes.error().message());
    return;
  }
  SendWorkbook(w, *bytes, "protocol.xlsx", report::ReportFilename(req.Info.ProtocolNo, req.ParamName));
}

void GRRXLSXHandler(http::ResponseWriter& w, http::Request& r) {
  if (!RequirePost(w, r)) return;
  report::GRRRequest req;
  if (!ReadRequest(w, r, req)) return;
  if (!report::GrrMethodKnown(req.Method)) {
    WriteError(w, 400, text::kGRRMethod);
    return;
  }
  auto bytes = GrrWorkbook(req);
  if (!bytes) {
    WriteError(w, 422, bytes.error().message());
    return;
  }
  SendWorkbook(w, *bytes, "grr.xlsx", report::GrrFilename(req.Info.ProtocolNo, req.ParamName));
}

void SummaryAPI::Handle(http::ResponseWriter& w, http::Request& r) const {
  if (!RequirePost(w, r)) return;
  report::SummaryRequest req;
  if (!ReadRequest(w, r, req)) return;
  auto summary = summarize_(req.Summary.From, req.Summary.To, req.Kind);
  if (!summary) {
    WriteError(w, 500, std::string(kSummaryFailed) + summary.error().message());
    return;
  }
  req.Summary = std::move(*summary);
  auto bytes = report::BuildSummaryXLSX(req, SignaturesOf(refdata::Load()));
  if (!bytes) {
    WriteError(w, 422, bytes.error().message());
    return;
  }
  SendWorkbook(w, *bytes, "summary.xlsx", report::SummaryFilename(req.Summary.From, req.Summary.To));
}

}  // namespace api
