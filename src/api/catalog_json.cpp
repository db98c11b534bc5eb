#include "api/catalog_json.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "json/decode.h"

namespace api {

namespace {

template <class T>
Json optional(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

template <class C>
void putCharacteristic(Json& j, const C& c) {
  j["id"] = c.ID;
  j["operationId"] = c.OperationID;
  j["name"] = c.Name;
  j["unit"] = c.Unit;
  j["nominal"] = optional(c.Nominal);
  j["lsl"] = optional(c.LSL);
  j["usl"] = optional(c.USL);
  j["dataKind"] = c.DataKind;
  j["subgroupSize"] = c.SubgroupSize;
  j["instrumentId"] = optional(c.InstrumentID);
  j["chartType"] = c.ChartType;
  j["active"] = c.Active;
  j["distribution"] = c.Distribution;
  j["decimals"] = optional(c.Decimals);
}

template <class P>
void putProduct(Json& j, const P& p) {
  j["id"] = p.ID;
  j["name"] = p.Name;
  j["drawingNo"] = p.DrawingNo;
  j["active"] = p.Active;
}

template <class O>
void putOperation(Json& j, const O& o) {
  j["id"] = o.ID;
  j["productId"] = o.ProductID;
  j["name"] = o.Name;
  j["workshop"] = o.Workshop;
  j["active"] = o.Active;
}

template <class T>
Json list(const std::vector<T>& items) {
  Json arr = Json::array();
  for (const T& item : items) arr.push_back(toJson(item));
  return arr;
}

// Reads `id` for its type only.
void skipID(json::ObjectReader& r) {
  int64_t ignored = 0;
  r.field("id", ignored);
}

}  // namespace

Json toJson(const store::Product& p) {
  Json j = Json::object();
  putProduct(j, p);
  return j;
}

Json toJson(const store::Operation& o) {
  Json j = Json::object();
  putOperation(j, o);
  return j;
}

Json toJson(const store::Characteristic& c) {
  Json j = Json::object();
  putCharacteristic(j, c);
  return j;
}

Json toJson(const store::Instrument& i) {
  Json j = Json::object();
  j["id"] = i.ID;
  j["designation"] = i.Designation;
  j["kind"] = i.Kind;
  j["unit"] = i.Unit;
  j["resolution"] = optional(i.Resolution);
  j["rangeMin"] = optional(i.RangeMin);
  j["rangeMax"] = optional(i.RangeMax);
  j["verifiedAt"] = i.VerifiedAt;
  j["verifiedUntil"] = i.VerifiedUntil;
  j["note"] = i.Note;
  j["active"] = i.Active;
  return j;
}

Json toJson(const store::User& u) {
  Json j = Json::object();
  j["id"] = u.ID;
  j["name"] = u.Name;
  j["role"] = u.Role;
  j["active"] = u.Active;
  return j;
}

Json toJson(const store::TreeCharacteristic& c) {
  Json j = Json::object();
  putCharacteristic(j, c);
  j["suggestedChart"] = c.SuggestedChart;
  return j;
}

Json toJson(const store::TreeOperation& o) {
  Json j = Json::object();
  putOperation(j, o);
  j["characteristics"] = list(o.Characteristics);
  return j;
}

Json toJson(const store::TreeProduct& p) {
  Json j = Json::object();
  putProduct(j, p);
  j["operations"] = list(p.Operations);
  return j;
}

Json toJson(const store::AuditEntry& e) {
  Json j = Json::object();
  j["id"] = e.ID;
  j["createdAt"] = e.CreatedAt;
  j["actor"] = e.Actor;
  j["action"] = e.Action;
  j["entity"] = e.Entity;
  j["entityId"] = e.EntityID;
  j["details"] = e.Details;
  return j;
}

util::Status fromJson(const Json& v, store::Product& out) {
  json::ObjectReader r(v);
  skipID(r);
  r.field("name", out.Name);
  r.field("drawingNo", out.DrawingNo);
  r.field("active", out.Active);
  return r.finish();
}

util::Status fromJson(const Json& v, store::Operation& out) {
  json::ObjectReader r(v);
  skipID(r);
  r.field("productId", out.ProductID);
  r.field("name", out.Name);
  r.field("workshop", out.Workshop);
  r.field("active", out.Active);
  return r.finish();
}

util::Status fromJson(const Json& v, store::Characteristic& out) {
  json::ObjectReader r(v);
  skipID(r);
  r.field("operationId", out.OperationID);
  r.field("name", out.Name);
  r.field("unit", out.Unit);
  r.field("nominal", out.Nominal);
  r.field("lsl", out.LSL);
  r.field("usl", out.USL);
  r.field("dataKind", out.DataKind);
  r.field("subgroupSize", out.SubgroupSize);
  r.field("instrumentId", out.InstrumentID);
  r.field("chartType", out.ChartType);
  r.field("active", out.Active);
  r.field("distribution", out.Distribution);
  r.field("decimals", out.Decimals);
  return r.finish();
}

util::Status fromJson(const Json& v, store::Instrument& out) {
  json::ObjectReader r(v);
  skipID(r);
  r.field("designation", out.Designation);
  r.field("kind", out.Kind);
  r.field("unit", out.Unit);
  r.field("resolution", out.Resolution);
  r.field("rangeMin", out.RangeMin);
  r.field("rangeMax", out.RangeMax);
  r.field("verifiedAt", out.VerifiedAt);
  r.field("verifiedUntil", out.VerifiedUntil);
  r.field("note", out.Note);
  r.field("active", out.Active);
  return r.finish();
}

util::Status fromJson(const Json& v, store::User& out) {
  json::ObjectReader r(v);
  skipID(r);
  r.field("name", out.Name);
  r.field("role", out.Role);
  r.field("active", out.Active);
  return r.finish();
}

util::Status fromJson(const Json& v, Credentials& out) {
  json::ObjectReader r(v);
  r.field("userId", out.userID);
  r.field("secret", out.secret);
  return r.finish();
}

}  // namespace api
