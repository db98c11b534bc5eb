#include "api/journal_json.h"

#include <nlohmann/json.hpp>

#include "json/decode.h"
#include "json/raw.h"

namespace api {

namespace {

template <class T>
Json Optional(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

void PutSummary(Json& j, const store::ProtocolSummary& p) {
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

void Skip(json::ObjectReader& r, std::string_view name) {
  r.Field(name, [](const Json&, const std::string&) { return util::Status(); });
}

}  // namespace

Json ToJson(const store::Session& s) {
  Json j = Json::object();
  j["id"] = s.ID;
  j["characteristicId"] = s.CharacteristicID;
  j["userId"] = Optional(s.UserID);
  j["batchNo"] = s.BatchNo;
  j["status"] = s.Status;
  j["cells"] = s.Cells;
  j["createdAt"] = s.CreatedAt;
  j["updatedAt"] = s.UpdatedAt;
  return j;
}

Json ToJson(const store::SessionEvent& e) {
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

Json ToJson(const store::ProtocolSummary& p) {
  Json j = Json::object();
  PutSummary(j, p);
  return j;
}

Json ToJson(const store::ProtocolSummaryReport& r) {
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

util::Result<std::string> ProtocolJSONText(const store::Protocol& p) {
  Json j = Json::object();
  PutSummary(j, p);
  j["characteristicId"] = Optional(p.CharacteristicID);
  j["sessionId"] = Optional(p.SessionID);
  j["userId"] = Optional(p.UserID);
  std::string snapshot;
  if (nlohmann::json::accept(p.Snapshot)) {
    snapshot = json::Compact(p.Snapshot);
  } else {
    auto text = json::Write(Json(p.Snapshot));
    if (!text) return text.error();
    snapshot = std::move(*text);
  }
  auto head = json::Write(j);
  if (!head) return head.error();
  head->pop_back();  // the closing brace
  *head += ",\"snapshot\":";
  *head += snapshot;
  *head += '}';
  return head;
}

util::Status FromJson(const Json& v, SessionRequest& out) {
  json::ObjectReader r(v);
  r.Field("characteristicId", out.CharacteristicID);
  r.Field("userId", out.UserID);
  return r.Finish();
}

util::Status FromJson(const Json& v, DraftRequest& out) {
  json::ObjectReader r(v);
  r.Field("cells", out.Cells);
  r.Field("batchNo", out.BatchNo);
  return r.Finish();
}

util::Status FromJson(const Json& v, store::SessionEvent& out) {
  json::ObjectReader r(v);
  int64_t ignoredID = 0;
  std::string ignoredTime;
  r.Field("id", ignoredID);
  r.Field("sessionId", out.SessionID);
  r.Field("pointIndex", out.PointIndex);
  r.Field("eventType", out.EventType);
  r.Field("comment", out.Comment);
  r.Field("createdBy", out.CreatedBy);
  r.Field("createdAt", ignoredTime);
  return r.Finish();
}

util::Status FromJson(const Json& v, ProtocolRequest& out) {
  json::ObjectReader r(v);
  r.Field("protocolNo", out.ProtocolNo);
  r.Field("workshop", out.Workshop);
  r.Field("kind", out.Kind);
  r.Field("characteristicId", out.CharacteristicID);
  r.Field("sessionId", out.SessionID);
  r.Field("userId", out.UserID);
  r.Field("paramName", out.ParamName);
  r.Field("partName", out.PartName);
  r.Field("operator", out.OperatorName);
  r.Field("batchNo", out.BatchNo);
  r.Field("status", out.Status);
  out.HasSnapshot = r.Has("snapshot");
  Skip(r, "snapshot");
  return r.Finish();
}

util::Status FromJson(const Json& v, VoidRequest& out) {
  json::ObjectReader r(v);
  r.Field("reason", out.Reason);
  return r.Finish();
}

}  // namespace api
