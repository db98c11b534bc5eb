#include "api/report.h"

#include <nlohmann/json.hpp>

#include "api/answer.h"
#include "api/report_json.h"
#include "http/body.h"
#include "json/json.h"
#include "report/answer.h"
#include "report/filename.h"
#include "report/texts.h"
#include "report/xlsx.h"
#include "report/xlsx_grr.h"
#include "report/xlsx_summary.h"

namespace api {

namespace {

constexpr std::string_view kSummaryFailed = "сводка не рассчитана: ";

// The body decoded into req, as decodeBody does, with the answers in the
// report envelope; false when an answer was written.
template <class Request>
bool readRequest(http::ResponseWriter& w, http::Request& r, Request& req) {
  auto fail = [&](const std::string& cause) {
    report::writeErr(w, 400, std::string(report::text::kBadJSON) + cause);
    return false;
  };
  auto body = http::readBody(r, kMaxBodyBytes);
  if (!body) {
    if (body.error().is(http::ErrBusy)) {
      w.header().set("Retry-After", "1");
      report::writeErr(w, 503, body.error().message());
      return false;
    }
    if (body.error().is(http::ErrBodyTooLarge))
      return fail("тело запроса больше " + std::to_string(kMaxBodyBytes) + " байт");
    return fail(body.error().message());
  }
  auto value = json::readFirst(*body);
  std::string().swap(*body);
  if (!value) return fail(value.error().message());
  auto st = decode(*value, req);
  json::dispose(*value);
  if (!st) return fail(st.error().message());
  return true;
}

bool postOnly(http::ResponseWriter& w, const http::Request& r, bool withAllow) {
  if (r.method == "POST") return true;
  if (withAllow) w.header().set("Allow", "POST");
  report::writeErr(w, 405, report::text::kPostOnly);
  return false;
}

}  // namespace

void XLSXHandler(http::ResponseWriter& w, http::Request& r) {
  if (!postOnly(w, r, false)) return;
  report::Request req;
  if (!readRequest(w, r, req)) return;
  auto bytes = report::BuildXLSX(req);
  if (!bytes) {
    report::writeErr(w, 422, bytes.error().message());
    return;
  }
  report::sendWorkbook(w, *bytes, "protocol.xlsx", report::reportFilename(req.meta.ProtocolNo, req.ParamName));
}

void GRRXLSXHandler(http::ResponseWriter& w, http::Request& r) {
  if (!postOnly(w, r, true)) return;
  report::GRRRequest req;
  if (!readRequest(w, r, req)) return;
  if (!report::grrMethodKnown(req.Method)) {
    report::writeErr(w, 400, report::text::kGRRMethod);
    return;
  }
  auto bytes = report::BuildGRRXLSX(req);
  if (!bytes) {
    report::writeErr(w, 422, bytes.error().message());
    return;
  }
  report::sendWorkbook(w, *bytes, "grr.xlsx", report::grrFilename(req.meta.ProtocolNo, req.ParamName));
}

void SummaryAPI::handle(http::ResponseWriter& w, http::Request& r) const {
  if (!postOnly(w, r, true)) return;
  report::SummaryRequest req;
  if (!readRequest(w, r, req)) return;
  auto summary = summarize_(req.Summary.From, req.Summary.To, req.Kind);
  if (!summary) {
    report::writeErr(w, 500, std::string(kSummaryFailed) + summary.error().message());
    return;
  }
  req.Summary = std::move(*summary);
  auto bytes = report::BuildSummaryXLSX(req);
  if (!bytes) {
    report::writeErr(w, 422, bytes.error().message());
    return;
  }
  report::sendWorkbook(w, *bytes, "summary.xlsx", report::summaryFilename(req.Summary.From, req.Summary.To));
}

}  // namespace api
