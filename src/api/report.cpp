#include "api/report.h"

#include <nlohmann/json.hpp>

#include "api/answer.h"
#include "api/report_json.h"
#include "api/texts.h"
#include "report/filename.h"
#include "report/texts.h"
#include "report/xlsx.h"
#include "report/xlsx_grr.h"
#include "report/xlsx_summary.h"

namespace api {

namespace {

constexpr std::string_view kSummaryFailed = "сводка не рассчитана: ";

template <class Request>
bool readRequest(http::ResponseWriter& w, http::Request& r, Request& req) {
  return decodeBody(w, r, [&req](const Json& v) { return decode(v, req); });
}

}  // namespace

void XLSXHandler(http::ResponseWriter& w, http::Request& r) {
  if (!requirePost(w, r, AllowHeader::Omit)) return;
  report::Request req;
  if (!readRequest(w, r, req)) return;
  auto bytes = report::BuildXLSX(req);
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
  auto bytes = report::BuildGRRXLSX(req);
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
  auto bytes = report::BuildSummaryXLSX(req);
  if (!bytes) {
    writeError(w, 422, bytes.error().message());
    return;
  }
  sendWorkbook(w, *bytes, "summary.xlsx", report::summaryFilename(req.Summary.From, req.Summary.To));
}

}  // namespace api
