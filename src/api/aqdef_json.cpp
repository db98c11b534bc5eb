#include "api/aqdef_json.h"

#include <nlohmann/json.hpp>

namespace api {

namespace {

using json::Json;

template <class T>
Json Optional(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

Json ValuesJson(const std::vector<aqdef::Value>& values) {
  Json out = Json::array();
  for (const aqdef::Value& v : values) {
    Json one = Json::object();
    one["value"] = v.Text;
    one["attribute"] = v.Attribute;
    one["date"] = v.Date;
    one["batch"] = v.Batch;
    one["operator"] = v.Operator;
    one["gauge"] = v.Gauge;
    out.push_back(std::move(one));
  }
  return out;
}

}  // namespace

Json ToJson(const AqdefPreview& p) {
  Json out = Json::object();
  out["previewId"] = p.ID;
  out["files"] = p.Files;
  out["encoding"] = p.Encoding;
  out["product"] = {{"id", p.Product.ID}, {"name", p.Product.Name}, {"drawingNo", p.Product.DrawingNo}};
  out["operation"] = {{"id", p.Operation.ID}, {"name", p.Operation.Name}};
  out["part"] = {{"number", Optional(p.PartNumber)}, {"name", Optional(p.PartName)}};
  out["notes"] = p.Notes;
  out["notKept"] = kNotKeptText;
  Json items = Json::array();
  for (const AqdefItem& item : p.Items) {
    const store::Characteristic& c = item.Passport;
    Json one = Json::object();
    one["number"] = Optional(item.Number);
    one["status"] = item.Status;
    one["characteristicId"] = c.ID != 0 ? Json(c.ID) : Json(nullptr);
    one["changes"] = item.Changes;
    one["passport"] = {
        {"name", c.Name},         {"unit", c.Unit},         {"nominal", Optional(c.Nominal)},  {"lsl", Optional(c.LSL)},
        {"usl", Optional(c.USL)}, {"dataKind", c.DataKind}, {"decimals", Optional(c.Decimals)}};
    one["values"] = ValuesJson(item.Values);
    one["excluded"] = ValuesJson(item.Excluded);
    one["skipped"] = item.Skipped;
    one["draftCells"] = item.DraftCells;
    one["batchNo"] = item.BatchNo;
    items.push_back(std::move(one));
  }
  out["characteristics"] = std::move(items);
  return out;
}

Json ToJson(const store::ImportOutcome& o) {
  Json out = Json::object();
  out["created"] = o.Created;
  out["updated"] = o.Updated;
  out["unchanged"] = o.Unchanged;
  out["values"] = o.Values;
  return out;
}

}  // namespace api
