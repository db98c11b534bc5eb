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
    c.Workshops = std::vector<std::string>{"Цех 1", "Цех 2", "Цех 3"};
    c.Operators = std::vector<std::string>{};
    c.Units = std::vector<std::string>{"мм", "мкм", "°", "кг", "г"};
    c.CapabilityThresholds = conclusion::kDefaultThresholds;
    c.Grr = kDefaultGRRThresholds;
    c.EventTypes = {"Переналадка",         "Смена оснастки",   "Партия материала",
                    "Ремонт оборудования", "Смена контролёра", "Другое"};
    c.ProtocolTemplate = kDefaultProtocolTemplate;
    c.ProtocolTemplateMsa = kDefaultProtocolTemplateMsa;
    c.RuleSet = kDefaultRuleSet;
    c.SignAuthorRole = kDefaultSignAuthorRole;
    c.SignCheckerRole = kDefaultSignCheckerRole;
    return c;
  }();
  return defaults;
}

namespace {

Json ListJSON(const std::vector<std::string>& list) {
  Json arr = Json::array();
  for (const std::string& s : list) arr.push_back(s);
  return arr;
}

Json OptionalListJSON(const std::optional<std::vector<std::string>>& list) {
  return list ? ListJSON(*list) : Json(nullptr);
}

// Two spaces per level, "key": value, empty containers as {} and [] — the
// compact text of json::write re-laid (its numbers stay in shortest form).
std::string Indent(std::string_view compact) {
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

  void Number(const Json& obj, std::string_view name, const std::string& path, double& out) {
    if (const Json* v = Find(obj, name)) {
      auto r = json::AsNumber(*v, path);
      if (r && !std::isfinite(*r)) r = util::Errorf("поле %q: число вне диапазона", path);
      Apply(std::move(r), out);
    }
  }
  void Integer(const Json& obj, std::string_view name, const std::string& path, int64_t& out) {
    if (const Json* v = Find(obj, name)) Apply(ReadInteger(*v, path), out);
  }
  void Text(const Json& obj, std::string_view name, std::string& out) {
    if (const Json* v = Find(obj, name)) Apply(json::AsText(*v, std::string(name)), out);
  }
  // A list given as null is cleared: an optional list becomes absent.
  void List(const Json& obj, std::string_view name, std::optional<std::vector<std::string>>& out) {
    auto it = obj.find(name);
    if (it == obj.end() || Failed()) return;
    if (it->is_null()) {
      out.reset();
      return;
    }
    Apply(ReadList(*it, std::string(name)), out);
  }
  void List(const Json& obj, std::string_view name, std::vector<std::string>& out) {
    auto it = obj.find(name);
    if (it == obj.end() || Failed()) return;
    if (it->is_null()) {
      out.clear();
      return;
    }
    Apply(ReadList(*it, std::string(name)), out);
  }
  // The member's object, or nullptr when it is absent, null or not an
  // object (the last a fault).
  const Json* Object(const Json& obj, std::string_view name) {
    const Json* v = Find(obj, name);
    if (v == nullptr || v->is_object()) return v;
    Fault(util::Errorf("поле %q: ожидается объект, получено: %s", name, json::TypeName(*v)));
    return nullptr;
  }

  // The first fault when faults are refused; skipped faults are no error.
  util::Status Status() const {
    if (faults_ == Faults::Refuse && error_) return *error_;
    return {};
  }

 private:
  // json::asInteger, with unsigned values past the int64 range refused
  // rather than wrapped to negative numbers.
  static util::Result<int64_t> ReadInteger(const Json& v, const std::string& path) {
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
      return util::Errorf("поле %q: число вне диапазона целых", path);
    return json::AsInteger(v, path);
  }

  static util::Result<std::vector<std::string>> ReadList(const Json& v, const std::string& path) {
    if (!v.is_array()) return util::Errorf("поле %q: ожидается массив, получено: %s", path, json::TypeName(v));
    std::vector<std::string> out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      auto s = json::AsText(v[i], path + "[" + std::to_string(i) + "]");
      if (!s) return s.error();
      out.push_back(std::move(*s));
    }
    return out;
  }

  bool Failed() const { return faults_ == Faults::Refuse && error_.has_value(); }

  // A present, non-null member (null leaves a plain member unchanged).
  const Json* Find(const Json& obj, std::string_view name) const {
    if (Failed()) return nullptr;
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
  }

  template <class T, class Out>
  void Apply(util::Result<T> r, Out& out) {
    if (r) {
      out = std::move(*r);
    } else {
      Fault(r.error());
    }
  }

  void Fault(util::Error e) {
    if (!error_) error_ = std::move(e);
  }

  Faults faults_;
  std::optional<util::Error> error_;
};

util::Status LayOver(Config& c, const Json& v, Faults faults) {
  if (v.is_null()) return {};
  if (!v.is_object()) return util::Errorf("тело запроса: ожидается объект, получено: %s", json::TypeName(v));
  Layer l(faults);
  l.List(v, "workshops", c.Workshops);
  l.List(v, "operators", c.Operators);
  l.List(v, "units", c.Units);
  if (const Json* t = l.Object(v, "thresholds")) {
    l.Number(*t, "excellent", "thresholds.excellent", c.CapabilityThresholds.Excellent);
    l.Number(*t, "acceptable", "thresholds.acceptable", c.CapabilityThresholds.Acceptable);
    l.Number(*t, "warning", "thresholds.warning", c.CapabilityThresholds.Warning);
  }
  if (const Json* g = l.Object(v, "grr")) {
    l.Number(*g, "acceptPct", "grr.acceptPct", c.Grr.AcceptPct);
    l.Number(*g, "conditionalPct", "grr.conditionalPct", c.Grr.ConditionalPct);
    l.Integer(*g, "minNdc", "grr.minNdc", c.Grr.MinNdc);
  }
  l.List(v, "eventTypes", c.EventTypes);
  l.Text(v, "protocolTemplate", c.ProtocolTemplate);
  l.Integer(v, "protocolCounter", "protocolCounter", c.ProtocolCounter);
  l.Text(v, "protocolTemplateMsa", c.ProtocolTemplateMsa);
  l.Integer(v, "protocolCounterMsa", "protocolCounterMsa", c.ProtocolCounterMsa);
  l.Text(v, "ruleSet", c.RuleSet);
  l.Text(v, "signAuthorRole", c.SignAuthorRole);
  l.Text(v, "signCheckerRole", c.SignCheckerRole);
  l.Text(v, "signCheckerName", c.SignCheckerName);
  return l.Status();
}

std::string OrDefault(std::string value, std::string_view fallback) {
  if (util::TrimSpace(value).empty()) return std::string(fallback);
  return value;
}

}  // namespace

Json ToJson(const Config& c) {
  Json t = Json::object();
  t["excellent"] = c.CapabilityThresholds.Excellent;
  t["acceptable"] = c.CapabilityThresholds.Acceptable;
  t["warning"] = c.CapabilityThresholds.Warning;
  Json g = Json::object();
  g["acceptPct"] = c.Grr.AcceptPct;
  g["conditionalPct"] = c.Grr.ConditionalPct;
  g["minNdc"] = c.Grr.MinNdc;

  Json j = Json::object();
  j["workshops"] = OptionalListJSON(c.Workshops);
  j["operators"] = OptionalListJSON(c.Operators);
  j["units"] = OptionalListJSON(c.Units);
  j["thresholds"] = std::move(t);
  j["grr"] = std::move(g);
  j["eventTypes"] = ListJSON(c.EventTypes);
  j["protocolTemplate"] = c.ProtocolTemplate;
  j["protocolCounter"] = c.ProtocolCounter;
  j["protocolTemplateMsa"] = c.ProtocolTemplateMsa;
  j["protocolCounterMsa"] = c.ProtocolCounterMsa;
  j["ruleSet"] = c.RuleSet;
  j["signAuthorRole"] = c.SignAuthorRole;
  j["signCheckerRole"] = c.SignCheckerRole;
  j["signCheckerName"] = c.SignCheckerName;
  return j;
}

util::Result<std::string> EncodeStored(const Config& c) {
  auto compact = json::Write(ToJson(c));
  if (!compact) return compact.error();
  return Indent(*compact);
}

Config LayOverText(Config base, std::string_view text) {
  const Json v = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded()) return base;
  Config laid = base;
  if (!LayOver(laid, v, Faults::Skip)) return base;  // not an object: nothing applies
  return laid;
}

util::Result<Config> DecodeRequest(const Json& value) {
  Config c;
  if (auto st = LayOver(c, value, Faults::Refuse); !st) return st.error();
  return c;
}

namespace {

// Every text of the document within its limit (util/text_limits.h).
util::Status CheckTextLengths(const Config& c) {
  namespace lim = util::limits;
  const std::pair<const std::optional<std::vector<std::string>>*, const util::TextLimit*> lists[] = {
      {&c.Workshops, &lim::kWorkshop}, {&c.Operators, &lim::kOperatorItem}, {&c.Units, &lim::kUnitItem}};
  for (const auto& [list, limit] : lists)
    if (*list)
      for (const std::string& item : **list)
        if (auto st = util::CheckLength(item, *limit); !st) return st;
  for (const std::string& item : c.EventTypes)
    if (auto st = util::CheckLength(item, lim::kEventTypeItem); !st) return st;
  const std::pair<const std::string*, const util::TextLimit*> texts[] = {
      {&c.ProtocolTemplate, &lim::kProtocolTemplate},
      {&c.ProtocolTemplateMsa, &lim::kProtocolTemplate},
      {&c.SignAuthorRole, &lim::kSignRole},
      {&c.SignCheckerRole, &lim::kSignRole},
      {&c.SignCheckerName, &lim::kSignName}};
  for (const auto& [text, limit] : texts)
    if (auto st = util::CheckLength(*text, *limit); !st) return st;
  return {};
}

}  // namespace

util::Result<Config> Normalize(Config c) {
  const Thresholds& t = c.CapabilityThresholds;
  if (!(t.Excellent >= t.Acceptable && t.Acceptable >= t.Warning)) return ErrThresholdsOrder;
  if (c.Grr.AcceptPct == 0 && c.Grr.ConditionalPct == 0 && c.Grr.MinNdc == 0) c.Grr = kDefaultGRRThresholds;
  if (!(c.Grr.AcceptPct > 0 && c.Grr.AcceptPct < c.Grr.ConditionalPct)) return ErrGRRPercent;
  if (c.Grr.MinNdc < 1) return ErrGRRMinNdc;
  if (c.EventTypes.empty()) c.EventTypes = DefaultConfig().EventTypes;
  c.ProtocolTemplate = OrDefault(std::move(c.ProtocolTemplate), kDefaultProtocolTemplate);
  c.ProtocolTemplateMsa = OrDefault(std::move(c.ProtocolTemplateMsa), kDefaultProtocolTemplateMsa);
  c.SignAuthorRole = OrDefault(std::move(c.SignAuthorRole), kDefaultSignAuthorRole);
  c.SignCheckerRole = OrDefault(std::move(c.SignCheckerRole), kDefaultSignCheckerRole);
  if (c.RuleSet.empty()) c.RuleSet = kDefaultRuleSet;
  if (c.RuleSet != "GOST" && c.RuleSet != "NELSON" && c.RuleSet != "WE") return ErrRuleSet;
  if (auto st = CheckTextLengths(c); !st) return st.error();
  return c;
}

}  // namespace refdata
