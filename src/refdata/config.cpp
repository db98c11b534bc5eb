#include "refdata/config.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "json/decode.h"
#include "json/json.h"
#include "util/format.h"
#include "util/text_limits.h"
#include "util/utf8.h"

namespace refdata {

const Config& DefaultConfig() {
  static const Config defaults = [] {
    Config c;
    c.workshops = std::vector<std::string>{"Цех 1", "Цех 2", "Цех 3"};
    c.operators = std::vector<std::string>{};
    c.units = std::vector<std::string>{"мм", "мкм", "°", "кг", "г"};
    c.thresholds = conclusion::kDefaultThresholds;
    c.grr = kDefaultGRRThresholds;
    c.eventTypes = {"Переналадка",         "Смена оснастки",   "Партия материала",
                    "Ремонт оборудования", "Смена контролёра", "Другое"};
    c.protocolTemplate = kDefaultProtocolTemplate;
    c.protocolTemplateMsa = kDefaultProtocolTemplateMsa;
    c.ruleSet = kDefaultRuleSet;
    c.signAuthorRole = kDefaultSignAuthorRole;
    c.signCheckerRole = kDefaultSignCheckerRole;
    return c;
  }();
  return defaults;
}

namespace {

Json listJSON(const std::vector<std::string>& list) {
  Json arr = Json::array();
  for (const std::string& s : list) arr.push_back(s);
  return arr;
}

Json optionalListJSON(const std::optional<std::vector<std::string>>& list) {
  return list ? listJSON(*list) : Json(nullptr);
}

// Two spaces per level, "key": value, empty containers as {} and [] — the
// compact text of json::write re-laid (its numbers stay in shortest form).
std::string indent(std::string_view compact) {
  std::string out;
  out.reserve(compact.size() * 2);
  int depth = 0;
  auto newline = [&] {
    out += '\n';
    out.append(static_cast<size_t>(depth) * 2, ' ');
  };
  bool inString = false;
  for (size_t i = 0; i < compact.size(); ++i) {
    const char ch = compact[i];
    if (inString) {
      out += ch;
      if (ch == '\\' && i + 1 < compact.size()) {
        out += compact[++i];
      } else if (ch == '"') {
        inString = false;
      }
      continue;
    }
    switch (ch) {
      case '"':
        inString = true;
        out += ch;
        break;
      case '{':
      case '[': {
        const char close = ch == '{' ? '}' : ']';
        out += ch;
        if (i + 1 < compact.size() && compact[i + 1] == close) {
          out += close;
          ++i;
        } else {
          ++depth;
          newline();
        }
        break;
      }
      case '}':
      case ']':
        --depth;
        newline();
        out += ch;
        break;
      case ',':
        out += ch;
        newline();
        break;
      case ':':
        out += ": ";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

// How faults are met while laying JSON over a document: the stored text and
// the takeover file skip a faulty member, a PUT body is refused with it.
enum class Faults { Skip, Refuse };

class Layer {
 public:
  explicit Layer(Faults faults) : faults_(faults) {}

  void number(const Json& obj, std::string_view name, const std::string& path, double& out) {
    if (const Json* v = find(obj, name)) {
      auto r = json::asNumber(*v, path);
      if (r && !std::isfinite(*r)) r = util::errorf("поле %q: число вне диапазона", path);
      apply(std::move(r), out);
    }
  }
  void integer(const Json& obj, std::string_view name, const std::string& path, int64_t& out) {
    if (const Json* v = find(obj, name)) apply(readInteger(*v, path), out);
  }
  void text(const Json& obj, std::string_view name, std::string& out) {
    if (const Json* v = find(obj, name)) apply(json::asText(*v, std::string(name)), out);
  }
  // A list given as null is cleared: an optional list becomes absent.
  void list(const Json& obj, std::string_view name, std::optional<std::vector<std::string>>& out) {
    auto it = obj.find(name);
    if (it == obj.end() || failed()) return;
    if (it->is_null()) {
      out.reset();
      return;
    }
    apply(readList(*it, std::string(name)), out);
  }
  void list(const Json& obj, std::string_view name, std::vector<std::string>& out) {
    auto it = obj.find(name);
    if (it == obj.end() || failed()) return;
    if (it->is_null()) {
      out.clear();
      return;
    }
    apply(readList(*it, std::string(name)), out);
  }
  // The member's object, or nullptr when it is absent, null or not an
  // object (the last a fault).
  const Json* object(const Json& obj, std::string_view name) {
    const Json* v = find(obj, name);
    if (v == nullptr || v->is_object()) return v;
    fault(util::errorf("поле %q: ожидается объект, получено: %s", name, json::typeName(*v)));
    return nullptr;
  }

  // The first fault when faults are refused; skipped faults are no error.
  util::Status status() const {
    if (faults_ == Faults::Refuse && error_) return *error_;
    return {};
  }

 private:
  // json::asInteger, with unsigned values past the int64 range refused
  // rather than wrapped to negative numbers.
  static util::Result<int64_t> readInteger(const Json& v, const std::string& path) {
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
      return util::errorf("поле %q: число вне диапазона целых", path);
    return json::asInteger(v, path);
  }

  static util::Result<std::vector<std::string>> readList(const Json& v, const std::string& path) {
    if (!v.is_array()) return util::errorf("поле %q: ожидается массив, получено: %s", path, json::typeName(v));
    std::vector<std::string> out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      auto s = json::asText(v[i], path + "[" + std::to_string(i) + "]");
      if (!s) return s.error();
      out.push_back(std::move(*s));
    }
    return out;
  }

  bool failed() const { return faults_ == Faults::Refuse && error_.has_value(); }

  // A present, non-null member (null leaves a plain member unchanged).
  const Json* find(const Json& obj, std::string_view name) const {
    if (failed()) return nullptr;
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
  }

  template <class T, class Out>
  void apply(util::Result<T> r, Out& out) {
    if (r) {
      out = std::move(*r);
    } else {
      fault(r.error());
    }
  }

  void fault(util::Error e) {
    if (!error_) error_ = std::move(e);
  }

  Faults faults_;
  std::optional<util::Error> error_;
};

util::Status layOver(Config& c, const Json& v, Faults faults) {
  if (v.is_null()) return {};
  if (!v.is_object()) return util::errorf("тело запроса: ожидается объект, получено: %s", json::typeName(v));
  Layer l(faults);
  l.list(v, "workshops", c.workshops);
  l.list(v, "operators", c.operators);
  l.list(v, "units", c.units);
  if (const Json* t = l.object(v, "thresholds")) {
    l.number(*t, "excellent", "thresholds.excellent", c.thresholds.excellent);
    l.number(*t, "acceptable", "thresholds.acceptable", c.thresholds.acceptable);
    l.number(*t, "warning", "thresholds.warning", c.thresholds.warning);
  }
  if (const Json* g = l.object(v, "grr")) {
    l.number(*g, "acceptPct", "grr.acceptPct", c.grr.acceptPct);
    l.number(*g, "conditionalPct", "grr.conditionalPct", c.grr.conditionalPct);
    l.integer(*g, "minNdc", "grr.minNdc", c.grr.minNdc);
  }
  l.list(v, "eventTypes", c.eventTypes);
  l.text(v, "protocolTemplate", c.protocolTemplate);
  l.integer(v, "protocolCounter", "protocolCounter", c.protocolCounter);
  l.text(v, "protocolTemplateMsa", c.protocolTemplateMsa);
  l.integer(v, "protocolCounterMsa", "protocolCounterMsa", c.protocolCounterMsa);
  l.text(v, "ruleSet", c.ruleSet);
  l.text(v, "signAuthorRole", c.signAuthorRole);
  l.text(v, "signCheckerRole", c.signCheckerRole);
  l.text(v, "signCheckerName", c.signCheckerName);
  return l.status();
}

std::string orDefault(std::string value, std::string_view fallback) {
  if (util::trimSpace(value).empty()) return std::string(fallback);
  return value;
}

}  // namespace

Json ToJson(const Config& c) {
  Json t = Json::object();
  t["excellent"] = c.thresholds.excellent;
  t["acceptable"] = c.thresholds.acceptable;
  t["warning"] = c.thresholds.warning;
  Json g = Json::object();
  g["acceptPct"] = c.grr.acceptPct;
  g["conditionalPct"] = c.grr.conditionalPct;
  g["minNdc"] = c.grr.minNdc;

  Json j = Json::object();
  j["workshops"] = optionalListJSON(c.workshops);
  j["operators"] = optionalListJSON(c.operators);
  j["units"] = optionalListJSON(c.units);
  j["thresholds"] = std::move(t);
  j["grr"] = std::move(g);
  j["eventTypes"] = listJSON(c.eventTypes);
  j["protocolTemplate"] = c.protocolTemplate;
  j["protocolCounter"] = c.protocolCounter;
  j["protocolTemplateMsa"] = c.protocolTemplateMsa;
  j["protocolCounterMsa"] = c.protocolCounterMsa;
  j["ruleSet"] = c.ruleSet;
  j["signAuthorRole"] = c.signAuthorRole;
  j["signCheckerRole"] = c.signCheckerRole;
  j["signCheckerName"] = c.signCheckerName;
  return j;
}

util::Result<std::string> EncodeStored(const Config& c) {
  auto compact = json::write(ToJson(c));
  if (!compact) return compact.error();
  return indent(*compact);
}

Config LayOverText(Config base, std::string_view text) {
  const Json v = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded()) return base;
  Config laid = base;
  if (!layOver(laid, v, Faults::Skip)) return base;  // not an object: nothing applies
  return laid;
}

util::Result<Config> DecodeRequest(const Json& value) {
  Config c;
  if (auto st = layOver(c, value, Faults::Refuse); !st) return st.error();
  return c;
}

namespace {

// Every text of the document within its limit (util/text_limits.h).
util::Status checkTextLengths(const Config& c) {
  namespace lim = util::limits;
  const std::pair<const std::optional<std::vector<std::string>>*, const util::TextLimit*> lists[] = {
      {&c.workshops, &lim::kWorkshop}, {&c.operators, &lim::kOperatorItem}, {&c.units, &lim::kUnitItem}};
  for (const auto& [list, limit] : lists)
    if (*list)
      for (const std::string& item : **list)
        if (auto st = util::checkLength(item, *limit); !st) return st;
  for (const std::string& item : c.eventTypes)
    if (auto st = util::checkLength(item, lim::kEventTypeItem); !st) return st;
  const std::pair<const std::string*, const util::TextLimit*> texts[] = {
      {&c.protocolTemplate, &lim::kProtocolTemplate},
      {&c.protocolTemplateMsa, &lim::kProtocolTemplate},
      {&c.signAuthorRole, &lim::kSignRole},
      {&c.signCheckerRole, &lim::kSignRole},
      {&c.signCheckerName, &lim::kSignName}};
  for (const auto& [text, limit] : texts)
    if (auto st = util::checkLength(*text, *limit); !st) return st;
  return {};
}

}  // namespace

util::Result<Config> Normalize(Config c) {
  const Thresholds& t = c.thresholds;
  if (!(t.excellent >= t.acceptable && t.acceptable >= t.warning)) return ErrThresholdsOrder;
  if (c.grr.acceptPct == 0 && c.grr.conditionalPct == 0 && c.grr.minNdc == 0) c.grr = kDefaultGRRThresholds;
  if (!(c.grr.acceptPct > 0 && c.grr.acceptPct < c.grr.conditionalPct)) return ErrGRRPercent;
  if (c.grr.minNdc < 1) return ErrGRRMinNdc;
  if (c.eventTypes.empty()) c.eventTypes = DefaultConfig().eventTypes;
  c.protocolTemplate = orDefault(std::move(c.protocolTemplate), kDefaultProtocolTemplate);
  c.protocolTemplateMsa = orDefault(std::move(c.protocolTemplateMsa), kDefaultProtocolTemplateMsa);
  c.signAuthorRole = orDefault(std::move(c.signAuthorRole), kDefaultSignAuthorRole);
  c.signCheckerRole = orDefault(std::move(c.signCheckerRole), kDefaultSignCheckerRole);
  if (c.ruleSet.empty()) c.ruleSet = kDefaultRuleSet;
  if (c.ruleSet != "GOST" && c.ruleSet != "NELSON" && c.ruleSet != "WE") return ErrRuleSet;
  if (auto st = checkTextLengths(c); !st) return st.error();
  return c;
}

}  // namespace refdata
