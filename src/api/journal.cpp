#include "api/journal.h"

#include "api/answer.h"
#include "api/audit.h"
#include "api/catalog.h"
#include "api/journal_json.h"
#include "api/routes.h"
#include "api/snapshot.h"
#include "api/text_checks.h"
#include "json/raw.h"
#include "refdata/numbering.h"
#include "util/format.h"
#include "util/log.h"
#include "util/utf8.h"

namespace api {

namespace {

constexpr std::string_view kProtocol = "protocol";

// The journal filters' kind: empty for all kinds, else SPC or MSA in any
// case with spaces around; anything else answers 400.
std::optional<std::string> filterKind(http::ResponseWriter& w, const std::string& sent) {
  if (util::trimSpace(sent).empty()) return std::string();
  auto kind = protocolKind(sent, "");
  if (!kind) writeError(w, 400, util::format(kProtocolKindFormat, sent));
  return kind;
}

std::optional<int64_t> idOrAnswer(http::ResponseWriter& w, const http::Request& r) {
  auto id = pathID(r);
  if (!id) writeError(w, 400, kBadIDText);
  return id;
}

}  // namespace

void Journal::registerRoutes(Routes& router) {
  registerMethods<Journal>(router, shared_from_this(),
                           {
                               {"GET /api/sessions/draft", Access::SignedIn, &Journal::draft},
                               {"POST /api/sessions", Access::SignedIn, &Journal::createSession},
                               {"PUT /api/sessions/{id}", Access::SignedIn, &Journal::updateDraft},
                               {"POST /api/protocols", Access::SignedIn, &Journal::createProtocol},
                               {"GET /api/protocols", Access::SignedIn, &Journal::listProtocols},
                               {"GET /api/protocols/summary", Access::SignedIn, &Journal::summary},
                               {"GET /api/protocols/{id}", Access::SignedIn, &Journal::getProtocol},
                               {"POST /api/protocols/{id}/void", Access::Admin, &Journal::voidProtocol},
                               {"POST /api/protocols/{id}/unvoid", Access::Admin, &Journal::unvoidProtocol},
                           });
}

// ---- Drafts -----------------------------------------------------------------

void Journal::draft(http::ResponseWriter& w, http::Request& r) {
  auto characteristic = queryID(r, "characteristicId");
  if (!characteristic) return writeError(w, 400, kNeedCharacteristicParamText);
  auto draft = store_.DraftByCharacteristic(*characteristic);
  if (!draft) return writeStoreErr(w, draft.error());
  writeJSON(w, 200, toJson(*draft));
}

void Journal::createSession(http::ResponseWriter& w, http::Request& r) {
  SessionRequest req;
  if (!decodeBody(w, r, [&req](const Json& v) { return fromJson(v, req); })) return;
  if (req.characteristicID <= 0) return writeError(w, 422, kNeedCharacteristicText);
  auto session = store_.CreateSession(req.characteristicID, req.userID);
  if (!session) return writeStoreErr(w, session.error());
  writeJSON(w, 201, toJson(*session));
}

void Journal::updateDraft(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  DraftRequest req;
  if (!decodeBody(w, r, [&req](const Json& v) { return fromJson(v, req); })) return;
  if (auto st = checkTexts(req); !st) return writeError(w, 422, st.error().message());
  if (auto st = store_.UpdateDraft(*id, req.cells, req.batchNo); !st) return writeStoreErr(w, st.error());
  w.writeHeader(204);
}

// ---- Protocols --------------------------------------------------------------

void Journal::createProtocol(http::ResponseWriter& w, http::Request& r) {
  ProtocolRequest req;
  auto read = [&req](const Json& v, std::string_view text) -> util::Status {
    if (auto st = fromJson(v, req); !st) return st;
    if (req.hasSnapshot) req.snapshot = std::string(json::rawMember(text, "snapshot"));
    return {};
  };
  if (!decodeBodyWithText(w, r, read)) return;
  if (auto st = checkTexts(req); !st) return writeError(w, 422, st.error().message());
  if (!req.hasSnapshot || req.paramName.empty()) return writeError(w, 422, kNeedSnapshotText);
  if (req.snapshot.empty()) return writeError(w, 422, kBadSnapshotText);
  auto kind = protocolKind(req.kind, req.snapshot);
  if (!kind) return writeError(w, 422, util::format(kProtocolKindFormat, req.kind));

  std::string number = req.protocolNo;
  if (number.empty()) {
    auto drawn = refdata::NextProtocolNoKind(req.workshop, *kind);
    if (!drawn && drawn.error().is(refdata::ErrNumberText)) return writeError(w, 422, drawn.error().message());
    if (!drawn) return writeError(w, 500, "генерация номера: " + drawn.error().message());
    number = std::move(*drawn);
  }

  store::Protocol p;
  p.ProtocolNo = number;
  p.ParamName = req.paramName;
  p.PartName = req.partName;
  p.Operator = req.operatorName;
  p.BatchNo = req.batchNo;
  p.Status = req.status;
  p.Kind = *kind;
  p.CharacteristicID = req.characteristicID;
  p.SessionID = req.sessionID;
  p.UserID = req.userID;
  p.Snapshot = stampSnapshotNo(req.snapshot, number);
  std::string().swap(req.snapshot);
  auto saved = store_.CreateProtocol(p, auditEntry(r, kActCreate, kProtocol, 0, "№ " + number + " · " + req.paramName));
  if (!saved) return writeStoreErr(w, saved.error());

  Json answer = Json::object();
  answer["id"] = saved->ID;
  answer["protocolNo"] = saved->ProtocolNo;
  answer["createdAt"] = saved->CreatedAt;
  if (req.sessionID) {
    if (auto st = store_.CompleteSession(*req.sessionID); !st && !st.error().is(store::ErrNotFound)) {
      util::logf("протокол %s: сессия %d не закрыта: %v", number, *req.sessionID, st.error());
      answer["warning"] = std::string(kDraftNotClosedText) + st.error().message();
    }
  }
  writeJSON(w, 201, answer);
}

void Journal::listProtocols(http::ResponseWriter& w, http::Request& r) {
  auto kind = filterKind(w, r.query("kind"));
  if (!kind) return;
  listJSON(w, store_.ListProtocols(r.query("query"), r.query("from"), r.query("to"), *kind, 0),
           [](const store::ProtocolSummary& p) { return toJson(p); });
}

void Journal::summary(http::ResponseWriter& w, http::Request& r) {
  auto kind = filterKind(w, r.query("kind"));
  if (!kind) return;
  auto report = store_.SummarizeProtocols(r.query("from"), r.query("to"), *kind);
  if (!report) return writeStoreErr(w, report.error());
  writeJSON(w, 200, toJson(*report));
}

void Journal::getProtocol(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  auto p = store_.GetProtocol(*id);
  if (!p) return writeStoreErr(w, p.error());
  auto text = protocolJSONText(*p);
  if (!text) return writeStoreErr(w, text.error());
  writeJSONText(w, 200, std::move(*text));
}

void Journal::voidProtocol(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  VoidRequest req;
  if (!decodeBody(w, r, [&req](const Json& v) { return fromJson(v, req); })) return;
  const std::string reason = util::trimSpace(req.reason);
  if (util::utf8Length(reason) < 5) return writeError(w, 422, kVoidReasonText);
  if (auto st = checkTexts(VoidRequest{reason}); !st) return writeError(w, 422, st.error().message());
  auto p = store_.GetProtocol(*id);
  if (!p) return writeStoreErr(w, p.error());
  auto st = store_.VoidProtocol(
      *id, actorName(r), reason,
      auditEntry(r, kActUpdate, kProtocol, *id, "аннулирован протокол № " + p->ProtocolNo + ": " + reason));
  if (!st) return writeStoreErr(w, st.error());
  w.writeHeader(204);
}

void Journal::unvoidProtocol(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  auto p = store_.GetProtocol(*id);
  if (!p) return writeStoreErr(w, p.error());
  auto st = store_.UnvoidProtocol(
      *id, auditEntry(r, kActUpdate, kProtocol, *id, "снята пометка аннулирования с протокола № " + p->ProtocolNo));
  if (!st) return writeStoreErr(w, st.error());
  w.writeHeader(204);
}

}  // namespace api
