#include "api/journal.h"

#include "api/answer.h"
#include "api/audit.h"
#include "api/audit_json.h"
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
std::optional<std::string> FilterKind(http::ResponseWriter& w, const std::string& sent) {
  if (util::TrimSpace(sent).empty()) return std::string();
  auto kind = ProtocolKind(sent, "");
  if (!kind) WriteError(w, 400, util::Format(kProtocolKindFormat, sent));
  return kind;
}

std::optional<int64_t> IdOrAnswer(http::ResponseWriter& w, const http::Request& r) {
  auto id = PathID(r);
  if (!id) WriteError(w, 400, kBadIDText);
  return id;
}

}  // namespace

void Journal::RegisterRoutes(Routes& router) {
  RegisterMethods<Journal>(router, shared_from_this(),
                           {
                               {"GET /api/sessions/draft", Access::SignedIn, &Journal::Draft},
                               {"POST /api/sessions", Access::SignedIn, &Journal::CreateSession},
                               {"PUT /api/sessions/{id}", Access::SignedIn, &Journal::UpdateDraft},
                               {"POST /api/protocols", Access::SignedIn, &Journal::CreateProtocol},
                               {"GET /api/protocols", Access::SignedIn, &Journal::ListProtocols},
                               {"GET /api/protocols/summary", Access::SignedIn, &Journal::Summary},
                               {"GET /api/protocols/{id}", Access::SignedIn, &Journal::GetProtocol},
                               {"POST /api/protocols/{id}/void", Access::Admin, &Journal::VoidProtocol},
                               {"POST /api/protocols/{id}/unvoid", Access::Admin, &Journal::UnvoidProtocol},
                           });
}

// ---- Drafts -----------------------------------------------------------------

void Journal::Draft(http::ResponseWriter& w, http::Request& r) {
  auto characteristic = QueryID(r, "characteristicId");
  if (!characteristic) return WriteError(w, 400, kNeedCharacteristicParamText);
  auto draft = store_.DraftByCharacteristic(*characteristic);
  if (!draft) return WriteStoreErr(w, draft.error());
  WriteJSON(w, 200, ToJson(*draft));
}

void Journal::CreateSession(http::ResponseWriter& w, http::Request& r) {
  SessionRequest req;
  if (!DecodeBody(w, r, [&req](const Json& v) { return FromJson(v, req); })) return;
  if (req.CharacteristicID <= 0) return WriteError(w, 422, kNeedCharacteristicText);
  auto session = store_.CreateSession(req.CharacteristicID, req.UserID);
  if (!session) return WriteStoreErr(w, session.error());
  WriteJSON(w, 201, ToJson(*session));
}

void Journal::UpdateDraft(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  DraftRequest req;
  if (!DecodeBody(w, r, [&req](const Json& v) { return FromJson(v, req); })) return;
  if (auto st = CheckTexts(req); !st) return WriteError(w, 422, st.error().message());
  if (auto st = store_.UpdateDraft(*id, req.Cells, req.BatchNo); !st) return WriteStoreErr(w, st.error());
  w.WriteHeader(204);
}

// ---- Protocols --------------------------------------------------------------

void Journal::CreateProtocol(http::ResponseWriter& w, http::Request& r) {
  ProtocolRequest req;
  auto read = [&req](const Json& v, std::string_view text) -> util::Status {
    if (auto st = FromJson(v, req); !st) return st;
    if (req.HasSnapshot) req.Snapshot = std::string(json::RawMember(text, "snapshot"));
    return {};
  };
  if (!DecodeBodyWithText(w, r, read)) return;
  if (auto st = CheckTexts(req); !st) return WriteError(w, 422, st.error().message());
  if (!req.HasSnapshot || req.ParamName.empty()) return WriteError(w, 422, kNeedSnapshotText);
  if (req.Snapshot.empty()) return WriteError(w, 422, kBadSnapshotText);
  auto kind = ProtocolKind(req.Kind, req.Snapshot);
  if (!kind) return WriteError(w, 422, util::Format(kProtocolKindFormat, req.Kind));

  std::string number = req.ProtocolNo;
  if (number.empty()) {
    auto drawn = refdata::NextProtocolNoKind(req.Workshop, *kind);
    if (!drawn && drawn.error().Is(refdata::ErrNumberText)) return WriteError(w, 422, drawn.error().message());
    if (!drawn && drawn.error().Is(store::ErrUnavailable)) return WriteUnavailable(w, drawn.error());
    if (!drawn) return WriteError(w, 500, "генерация номера: " + drawn.error().message());
    number = std::move(*drawn);
  }

  store::Protocol p;
  p.ProtocolNo = number;
  p.ParamName = req.ParamName;
  p.PartName = req.PartName;
  p.Operator = req.OperatorName;
  p.BatchNo = req.BatchNo;
  p.Status = req.Status;
  p.Kind = *kind;
  p.CharacteristicID = req.CharacteristicID;
  p.SessionID = req.SessionID;
  p.UserID = req.UserID;
  p.Snapshot = StampSnapshotNo(req.Snapshot, number);
  std::string().swap(req.Snapshot);
  // The chain's head after the protocol's own record goes into the stored
  // snapshot and the answer: the printed copies carry it.
  std::optional<store::AuditAnchor> anchor;
  auto saved = store_.CreateProtocol(p, AuditEntry(r, kActCreate, kProtocol, 0, "№ " + number + " · " + req.ParamName),
                                     [&anchor, &p](const store::AuditAnchor& head) {
                                       anchor = head;
                                       return StampSnapshotAnchor(p.Snapshot, ToJson(head));
                                     });
  if (!saved) return WriteStoreErr(w, saved.error());

  Json answer = Json::object();
  answer["id"] = saved->ID;
  answer["protocolNo"] = saved->ProtocolNo;
  answer["createdAt"] = saved->CreatedAt;
  if (anchor) answer["auditAnchor"] = ToJson(*anchor);
  if (req.SessionID) {
    if (auto st = store_.CompleteSession(*req.SessionID); !st && !st.error().Is(store::ErrNotFound)) {
      util::Logf("протокол %s: сессия %d не закрыта: %v", number, *req.SessionID, st.error());
      answer["warning"] = std::string(kDraftNotClosedText) + st.error().message();
    }
  }
  WriteJSON(w, 201, answer);
}

void Journal::ListProtocols(http::ResponseWriter& w, http::Request& r) {
  auto kind = FilterKind(w, r.Query("kind"));
  if (!kind) return;
  ListJSON(w, store_.ListProtocols(r.Query("query"), r.Query("from"), r.Query("to"), *kind, 0),
           [](const store::ProtocolSummary& p) { return ToJson(p); });
}

void Journal::Summary(http::ResponseWriter& w, http::Request& r) {
  auto kind = FilterKind(w, r.Query("kind"));
  if (!kind) return;
  auto report = store_.SummarizeProtocols(r.Query("from"), r.Query("to"), *kind);
  if (!report) return WriteStoreErr(w, report.error());
  WriteJSON(w, 200, ToJson(*report));
}

void Journal::GetProtocol(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  auto p = store_.GetProtocol(*id);
  if (!p) return WriteStoreErr(w, p.error());
  auto text = ProtocolJSONText(*p);
  if (!text) return WriteStoreErr(w, text.error());
  WriteJSONText(w, 200, std::move(*text));
}

void Journal::VoidProtocol(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  VoidRequest req;
  if (!DecodeBody(w, r, [&req](const Json& v) { return FromJson(v, req); })) return;
  const std::string reason = util::TrimSpace(req.Reason);
  if (util::Utf8Length(reason) < 5) return WriteError(w, 422, kVoidReasonText);
  if (auto st = CheckTexts(VoidRequest{reason}); !st) return WriteError(w, 422, st.error().message());
  auto p = store_.GetProtocol(*id);
  if (!p) return WriteStoreErr(w, p.error());
  auto st = store_.VoidProtocol(
      *id, ActorName(r), reason,
      AuditEntry(r, kActUpdate, kProtocol, *id, "аннулирован протокол № " + p->ProtocolNo + ": " + reason));
  if (!st) return WriteStoreErr(w, st.error());
  w.WriteHeader(204);
}

void Journal::UnvoidProtocol(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  auto p = store_.GetProtocol(*id);
  if (!p) return WriteStoreErr(w, p.error());
  auto st = store_.UnvoidProtocol(
      *id, AuditEntry(r, kActUpdate, kProtocol, *id, "снята пометка аннулирования с протокола № " + p->ProtocolNo));
  if (!st) return WriteStoreErr(w, st.error());
  w.WriteHeader(204);
}

}  // namespace api
