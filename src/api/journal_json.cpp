#include "api/journal_json.h"

#include <nlohmann/json.hpp>

#include "json/decode.h"
#include "json/raw.h"

namespace api {

namespace {

template <class T>
Json optional(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

void putSummary(Json& j, const store::ProtocolSummary& p) {
  j["id"] = p.ID;
  j["protocolNo"] = p.ProtocolNo;
  j["paramName"] = p.ParamName;
  j["partName"] = p.PartName;
  j["operator"] = p.Operator;
  j["batchNo"] = p.BatchNo;
  j["status"] = p.Status;
  j["kind"] = p.Kind;
  j["createdAt"] = p.CreatedAt;
  j["voidedAt"] = p.VoidedAt;
  j["voidedBy"] = p.VoidedBy;
  j["voidReason"] = p.VoidReason;
}

void skip(json::ObjectReader& r, std::string_view name) {
  r.field(name, [](const Json&, const std::string&) { return util::Status(); });
}

}  // namespace

Json toJson(const store::Session& s) {
  Json j = Json::object();
  j["id"] = s.ID;
  j["characteristicId"] = s.CharacteristicID;
  j["userId"] = optional(s.UserID);
  j["batchNo"] = s.BatchNo;
  j["status"] = s.Status;
  j["cells"] = s.Cells;
  j["createdAt"] = s.CreatedAt;
  j["updatedAt"] = s.UpdatedAt;
  return j;
}

Json toJson(const store::SessionEvent& e) {
  Json j = Json::object();
  j["id"] = e.ID;
  j["sessionId"] = e.SessionID;
  j["pointIndex"] = e.PointIndex;
  j["eventType"] = e.EventType;
  j["comment"] = e.Comment;
  j["createdBy"] = e.CreatedBy;
  j["createdAt"] = e.CreatedAt;
  return j;
}

Json toJson(const store::ProtocolSummary& p) {
  Json j = Json::object();
  putSummary(j, p);
  return j;
}

Json toJson(const store::ProtocolSummaryReport& r) {
  Json j = Json::object();
  j["from"] = r.From;
  j["to"] = r.To;
  j["total"] = r.Total;
  j["byStatus"] = {{"excellent", r.ByStatus.Excellent},
                   {"acceptable", r.ByStatus.Acceptable},
                   {"warning", r.ByStatus.Warning},
                   {"critical", r.ByStatus.Critical}};
  j["byKind"] = {{"SPC", r.ByKind.SPC}, {"MSA", r.ByKind.MSA}};
  j["grr"] = {
      {"acceptable", r.GRR.Acceptable}, {"conditional", r.GRR.Conditional}, {"unacceptable", r.GRR.Unacceptable}};
  Json products = Json::array();
  for (const auto& p : r.ByProduct)
    products.push_back({{"partName", p.PartName}, {"total", p.Total}, {"critical", p.Critical}});
  j["byProduct"] = std::move(products);
  j["voided"] = r.Voided;
  return j;
}

util::Result<std::string> protocolJSONText(const store::Protocol& p) {
  Json j = Json::object();
  putSummary(j, p);
  j["characteristicId"] = optional(p.CharacteristicID);
  j["sessionId"] = optional(p.SessionID);
  j["userId"] = optional(p.UserID);
  std::string snapshot;
  if (nlohmann::json::accept(p.Snapshot)) {
    snapshot = json::compact(p.Snapshot);
  } else {
    auto text = json::write(Json(p.Snapshot));
    if (!text) return text.error();
    snapshot = std::move(*text);
  }
  auto head = json::write(j);
  if (!head) return head.error();
  head->pop_back();  // the closing brace
  *head += ",\"snapshot\":";
  *head += snapshot;
  *head += '}';
  return head;
}

util::Status fromJson(const Json& v, SessionRequest& out) {
  json::ObjectReader r(v);
  r.field("characteristicId", out.characteristicID);
  r.field("userId", out.userID);
  return r.finish();
}

util::Status fromJson(const Json& v, DraftRequest& out) {
  json::ObjectReader r(v);
  r.field("cells", out.cells);
  r.field("batchNo", out.batchNo);
  return r.finish();
}

util::Status fromJson(const Json& v, store::SessionEvent& out) {
  json::ObjectReader r(v);
  int64_t ignoredID = 0;
  std::string ignoredTime;
  r.field("id", ignoredID);
  r.field("sessionId", out.SessionID);
  r.field("pointIndex", out.PointIndex);
  r.field("eventType", out.EventType);
  r.field("comment", out.Comment);
  r.field("createdBy", out.CreatedBy);
  r.field("createdAt", ignoredTime);
  return r.finish();
}

util::Status fromJson(const Json& v, ProtocolRequest& out) {
  json::ObjectReader r(v);
  r.field("protocolNo", out.protocolNo);
  r.field("workshop", out.workshop);
  r.field("kind", out.kind);
  r.field("characteristicId", out.characteristicID);
  r.field("sessionId", out.sessionID);
  r.field("userId", out.userID);
  r.field("paramName", out.paramName);
  r.field("partName", out.partName);
  r.field("operator", out.operatorName);
  r.field("batchNo", out.batchNo);
  r.field("status", out.status);
  out.hasSnapshot = r.has("snapshot");
  skip(r, "snapshot");
  return r.finish();
}

util::Status fromJson(const Json& v, VoidRequest& out) {
  json::ObjectReader r(v);
  r.field("reason", out.reason);
  return r.finish();
}

}  // namespace api
