#include "api/snapshot.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "json/json.h"
#include "json/raw.h"
#include "util/utf8.h"

namespace api {

namespace {

using json::Json;

bool IsGRR(std::string_view chartType) {
  if (chartType.size() != 3) return false;
  for (size_t i = 0; i < 3; ++i)
    if ((chartType[i] & ~0x20) != "GRR"[i]) return false;
  return true;
}

std::string UpperASCII(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// v with object members in ascending order of their names at every level
// and every number as a double.
Json SortedWithDoubles(const Json& v) {
  if (v.is_object()) {
    std::map<std::string, const Json*> members;
    for (auto it = v.begin(); it != v.end(); ++it) members[it.key()] = &it.value();
    Json out = Json::object();
    for (const auto& [name, value] : members) out[name] = SortedWithDoubles(*value);
    return out;
  }
  if (v.is_array()) {
    Json out = Json::array();
    for (const Json& e : v) out.push_back(SortedWithDoubles(e));
    return out;
  }
  if (v.is_number()) return Json(v.get<double>());
  return v;
}

// An object of the members in ascending order of their names, each value
// already JSON text; none when a name cannot be written.
std::optional<std::string> JoinMembers(const std::map<std::string, std::string>& members) {
  std::string text = "{";
  for (const auto& [name, value] : members) {
    if (text.size() > 1) text += ',';
    auto key = json::Write(Json(name));
    if (!key) return std::nullopt;
    text += *key;
    text += ':';
    text += value;
  }
  text += '}';
  return text;
}

}  // namespace

std::optional<std::string> ProtocolKind(std::string_view kind, std::string_view snapshot) {
  std::string k = UpperASCII(util::TrimSpace(kind));
  if (k == "SPC" || k == "MSA") return k;
  if (!k.empty()) return std::nullopt;
  auto chartType = json::RawMember(snapshot, "chartType");
  if (!chartType.empty()) {
    auto v = json::ReadFirst(chartType);
    if (v && v->is_string() && IsGRR(v->get_ref<const std::string&>())) return std::string("MSA");
  }
  return std::string("SPC");
}

std::string StampSnapshotNo(std::string_view snapshot, std::string_view protocolNo) {
  const std::string original(snapshot);
  auto members = json::RawMembers(snapshot);
  if (members.empty()) {
    // Not an object, or an empty one.
    auto v = json::ReadFirst(snapshot);
    if (!v || !v->is_object()) return original;
  }
  // The last of repeated members counts; names in ascending byte order.
  std::map<std::string, std::string_view> byName;
  for (const auto& [name, value] : members) byName[name] = value;

  Json meta = Json::object();
  if (auto it = byName.find("meta"); it != byName.end()) {
    auto v = json::ReadFirst(it->second);
    if (!v) return original;
    if (v->is_object()) {
      meta = std::move(*v);
    } else if (!v->is_null()) {
      return original;
    }
  }
  meta["protocolNo"] = std::string(protocolNo);
  auto metaText = json::Write(SortedWithDoubles(meta));
  if (!metaText) return original;

  byName.erase("meta");
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : byName) out[name] = json::Compact(value);
  out["meta"] = std::move(*metaText);
  return JoinMembers(out).value_or(original);
}

std::string StampSnapshotAnchor(std::string_view snapshot, const Json& anchor) {
  const std::string original(snapshot);
  auto members = json::RawMembers(snapshot);
  if (members.empty()) {
    auto v = json::ReadFirst(snapshot);
    if (!v || !v->is_object()) return original;
  }
  auto anchorText = json::Write(anchor);
  if (!anchorText) return original;
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : members) out[name] = json::Compact(value);
  out["auditAnchor"] = std::move(*anchorText);
  return JoinMembers(out).value_or(original);
}

}  // namespace api
