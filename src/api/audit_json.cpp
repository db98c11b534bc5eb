/*
 * Turns audit records, the result of checking the audit chain, and the chain's head into JSON
 * objects, and renders a record's stored changes as readable lines. ChangesObject parses the
 * stored changes text and falls back to an empty object, so both the record's JSON and ChangeLines
 * accept text that is missing or malformed. ValueText turns each before or after value into
 * display text and calls itself for the items of a list.
 */
#include "api/audit_json.h"

#include <nlohmann/json.hpp>

namespace api {

namespace {

constexpr std::string_view kNoValue = "—";

// The stored changes object; {} for none or a text that is not one.
Json ChangesObject(std::string_view text) {
  if (text.empty()) return Json::object();
  auto v = json::ReadFirst(text);
  if (!v || !v->is_object()) return Json::object();
  return std::move(*v);
}

// Lists are joined item by item, so [1, "a", null] gives "1, a, —". Numbers and objects go through
// json::Write, and a failed write also gives the no-value mark.
std::string ValueText(const Json& v) {
  if (v.is_null()) return std::string(kNoValue);
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    return s.empty() ? std::string(kNoValue) : s;
  }
  if (v.is_boolean()) return v.get<bool>() ? "да" : "нет";
  if (v.is_array()) {
    if (v.empty()) return std::string(kNoValue);
    std::string out;
    for (const Json& item : v) {
      if (!out.empty()) out += ", ";
      out += ValueText(item);
    }
    return out;
  }
  auto text = json::Write(v);
  return text ? *text : std::string(kNoValue);
}

}  // namespace

Json ToJson(const store::AuditEntry& e) {
  Json j = Json::object();
  j["id"] = e.ID;
  j["createdAt"] = e.CreatedAt;
  j["actor"] = e.Actor;
  j["action"] = e.Action;
  j["entity"] = e.Entity;
  j["entityId"] = e.EntityID;
  j["details"] = e.Details;
  j["changes"] = ChangesObject(e.Changes);
  j["reason"] = e.Reason;
  return j;
}

Json ToJson(const store::AuditVerification& v) {
  Json j = Json::object();
  j["checked"] = v.Checked;
  j["firstBroken"] = v.FirstBroken ? Json(*v.FirstBroken) : Json(nullptr);
  Json gaps = Json::array();
  for (const auto& [from, to] : v.Gaps) gaps.push_back(Json::array({from, to}));
  j["gaps"] = std::move(gaps);
  return j;
}

Json ToJson(const store::AuditAnchor& a) {
  Json j = Json::object();
  j["record"] = a.Record;
  j["hash16"] = a.Hash16;
  return j;
}

std::string ChangeLines(std::string_view changes) {
  std::string out;
  const Json object = ChangesObject(changes);
  for (const auto& [field, pair] : object.items()) {
    if (!out.empty()) out += '\n';
    // A value that is not a two-element array is shown as a change from nothing: {"qty": 5} gives
    // "qty: — → 5", while {"qty": [3, 5]} gives "qty: 3 → 5". The newline goes only between lines,
    // so the text never ends with one.
    const bool isPair = pair.is_array() && pair.size() == 2;
    out += field + ": " + (isPair ? ValueText(pair[0]) : ValueText(nullptr)) + " → " +
           (isPair ? ValueText(pair[1]) : ValueText(pair));
  }
  return out;
}

}  // namespace api
