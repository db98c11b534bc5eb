#include "api/catalog_json.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "json/decode.h"

namespace api {

namespace {

template <class T>
Json Optional(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

template <class C>
void PutCharacteristic(Json& j, const C& c) {
  j["id"] = c.ID;
  j["operationId"] = c.OperationID;
  j["name"] = c.Name;
  j["unit"] = c.Unit;
  j["nominal"] = Optional(c.Nominal);
  j["lsl"] = Optional(c.LSL);
  j["usl"] = Optional(c.USL);
  j["dataKind"] = c.DataKind;
  j["subgroupSize"] = c.SubgroupSize;
  j["instrumentId"] = Optional(c.InstrumentID);
  j["chartType"] = c.ChartType;
  j["active"] = c.Active;
  j["distribution"] = c.Distribution;
  j["number"] = Optional(c.Number);
  j["decimals"] = Optional(c.Decimals);
}

template <class P>
void PutProduct(Json& j, const P& p) {
  j["id"] = p.ID;
  j["name"] = p.Name;
  j["drawingNo"] = p.DrawingNo;
  j["active"] = p.Active;
}

template <class O>
void PutOperation(Json& j, const O& o) {
  j["id"] = o.ID;
  j["productId"] = o.ProductID;
  j["name"] = o.Name;
  j["workshop"] = o.Workshop;
  j["active"] = o.Active;
}

template <class T>
Json List(const std::vector<T>& items) {
  Json arr = Json::array();
  for (const T& item : items) arr.push_back(ToJson(item));
  return arr;
}

// Reads `id` for its type only.
void SkipID(json::ObjectReader& r) {
  int64_t ignored = 0;
  r.Field("id", ignored);
}

}  // namespace

Json ToJson(const store::Product& p) {
  Json j = Json::object();
  PutProduct(j, p);
  return j;
}

Json ToJson(const store::Operation& o) {
  Json j = Json::object();
  PutOperation(j, o);
  return j;
}

Json ToJson(const store::Characteristic& c) {
  Json j = Json::object();
  PutCharacteristic(j, c);
  return j;
}

Json ToJson(const store::Instrument& i) {
  Json j = Json::object();
  j["id"] = i.ID;
  j["designation"] = i.Designation;
  j["kind"] = i.Kind;
  j["unit"] = i.Unit;
  j["resolution"] = Optional(i.Resolution);
  j["rangeMin"] = Optional(i.RangeMin);
  j["rangeMax"] = Optional(i.RangeMax);
  j["verifiedAt"] = i.VerifiedAt;
  j["verifiedUntil"] = i.VerifiedUntil;
  j["note"] = i.Note;
  j["active"] = i.Active;
  return j;
}

Json ToJson(const store::User& u) {
  Json j = Json::object();
  j["id"] = u.ID;
  j["name"] = u.Name;
  j["role"] = u.Role;
  j["active"] = u.Active;
  return j;
}

Json ToJson(const store::TreeCharacteristic& c) {
  Json j = Json::object();
  PutCharacteristic(j, c);
  j["suggestedChart"] = c.SuggestedChart;
  return j;
}

Json ToJson(const store::TreeOperation& o) {
  Json j = Json::object();
  PutOperation(j, o);
  j["characteristics"] = List(o.Characteristics);
  return j;
}

Json ToJson(const store::TreeProduct& p) {
  Json j = Json::object();
  PutProduct(j, p);
  j["operations"] = List(p.Operations);
  return j;
}

util::Status FromJson(const Json& v, store::Product& out) {
  json::ObjectReader r(v);
  SkipID(r);
  r.Field("name", out.Name);
  r.Field("drawingNo", out.DrawingNo);
  r.Field("active", out.Active);
  return r.Finish();
}

util::Status FromJson(const Json& v, store::Operation& out) {
  json::ObjectReader r(v);
  SkipID(r);
  r.Field("productId", out.ProductID);
  r.Field("name", out.Name);
  r.Field("workshop", out.Workshop);
  r.Field("active", out.Active);
  return r.Finish();
}

util::Status FromJson(const Json& v, store::Characteristic& out) {
  json::ObjectReader r(v);
  SkipID(r);
  r.Field("operationId", out.OperationID);
  r.Field("name", out.Name);
  r.Field("unit", out.Unit);
  r.Field("nominal", out.Nominal);
  r.Field("lsl", out.LSL);
  r.Field("usl", out.USL);
  r.Field("dataKind", out.DataKind);
  r.Field("subgroupSize", out.SubgroupSize);
  r.Field("instrumentId", out.InstrumentID);
  r.Field("chartType", out.ChartType);
  r.Field("active", out.Active);
  r.Field("distribution", out.Distribution);
  r.Field("number", out.Number);
  r.Field("decimals", out.Decimals);
  return r.Finish();
}

util::Status FromJson(const Json& v, store::Instrument& out) {
  json::ObjectReader r(v);
  SkipID(r);
  r.Field("designation", out.Designation);
  r.Field("kind", out.Kind);
  r.Field("unit", out.Unit);
  r.Field("resolution", out.Resolution);
  r.Field("rangeMin", out.RangeMin);
  r.Field("rangeMax", out.RangeMax);
  r.Field("verifiedAt", out.VerifiedAt);
  r.Field("verifiedUntil", out.VerifiedUntil);
  r.Field("note", out.Note);
  r.Field("active", out.Active);
  return r.Finish();
}

util::Status FromJson(const Json& v, store::User& out) {
  json::ObjectReader r(v);
  SkipID(r);
  r.Field("name", out.Name);
  r.Field("role", out.Role);
  r.Field("active", out.Active);
  return r.Finish();
}

util::Status FromJson(const Json& v, Credentials& out) {
  json::ObjectReader r(v);
  r.Field("userId", out.UserID);
  r.Field("secret", out.Secret);
  return r.Finish();
}

}  // namespace api
