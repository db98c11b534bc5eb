// The reference configuration document (M-REF): the enterprise's reference
// lists and settings outside the catalogue, its default document, its JSON
// forms and its normalisation and validation.
//
// Plain values and pure functions; the stored copy, its cache and lock live
// in refdata/cache.h.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conclusion/thresholds.h"
#include "util/error.h"

namespace refdata {

using Json = nlohmann::ordered_json;
using conclusion::Thresholds;

// Gauge R&R acceptance thresholds: %GRR below acceptPct is acceptable, up to
// conditionalPct conditionally acceptable; minNdc is the smallest acceptable
// number of distinct categories.
struct GRRThresholds {
  double AcceptPct = 0;
  double ConditionalPct = 0;
  int64_t MinNdc = 0;
};

// The document. A value-initialised Config is the empty document (the start
// of a PUT): absent lists, empty texts, zero numbers. The three optional
// lists are written as JSON null when absent; the members are always
// encoded in the order declared here.
struct Config {
  std::optional<std::vector<std::string>> Workshops;
  std::optional<std::vector<std::string>> Operators;
  std::optional<std::vector<std::string>> Units;
  Thresholds CapabilityThresholds;
  GRRThresholds Grr;
  std::vector<std::string> EventTypes;
  std::string ProtocolTemplate;
  int64_t ProtocolCounter = 0;
  std::string ProtocolTemplateMsa;
  int64_t ProtocolCounterMsa = 0;
  std::string RuleSet;
  std::string SignAuthorRole;
  std::string SignCheckerRole;
  std::string SignCheckerName;
};

// Defaults of the members that Save puts back when they are blank.
inline constexpr std::string_view kDefaultProtocolTemplate = "SPC-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}";
inline constexpr std::string_view kDefaultProtocolTemplateMsa = "MSA-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}";
inline constexpr std::string_view kDefaultRuleSet = "GOST";
inline constexpr std::string_view kDefaultSignAuthorRole = "Инженер по качеству";
inline constexpr std::string_view kDefaultSignCheckerRole = "Директор по качеству";
inline constexpr GRRThresholds kDefaultGRRThresholds{10, 30, 5};

// The default document (built once): three workshops, no operators (an
// empty list, written []), five units, thresholds 1.67/1.33/1.0, GRR
// 10/30/5, six event types, the two default templates, counters 0, rule set
// "GOST", the two default signature titles and no checker name.
const Config& DefaultConfig();

// Validation errors of Save, in the order they are tested.
inline const util::ErrorClass ErrThresholdsOrder{"пороги должны убывать: excellent ≥ acceptable ≥ warning"};
inline const util::ErrorClass ErrGRRPercent{"пороги GRR: 0 < acceptPct < conditionalPct"};
inline const util::ErrorClass ErrGRRMinNdc{"пороги GRR: minNdc ≥ 1"};
inline const util::ErrorClass ErrRuleSet{"ruleSet должен быть GOST, NELSON или WE"};

// The document as a JSON object, members in the defined order.
Json ToJson(const Config& c);

// The stored form: ToJson indented with two spaces per level, no prefix.
// Fails only for a non-finite number (never produced by the decoders below).
util::Result<std::string> EncodeStored(const Config& c);

// Lays a stored text (or a takeover file) over base, tolerantly: a text that
// is not one valid JSON value changes nothing; a member of the wrong type
// keeps base's value while the others apply; unknown members are ignored.
// Lists are replaced whole (null makes an optional list absent and
// eventTypes empty); `thresholds` and `grr` are entered member by member.
Config LayOverText(Config base, std::string_view text);

// The PUT form: lays value over the empty document strictly. A value that
// is not an object (null counts as {}), or a member of the wrong type, is
// the error "поле %q: ожидается …" naming the member; unknown members are
// ignored.
util::Result<Config> DecodeRequest(const Json& value);

// Save's steps on a copy, in order: thresholds must not increase
// (ErrThresholdsOrder); an all-zero grr becomes the defaults; 0 < acceptPct <
// conditionalPct (ErrGRRPercent); minNdc ≥ 1 (ErrGRRMinNdc); empty
// eventTypes become the defaults; blank templates and signature titles
// become their defaults (non-blank ones stay untrimmed); ruleSet empty →
// "GOST", exactly "GOST", "NELSON" or "WE" accepted, else ErrRuleSet.
// Lists, threshold values beyond their order, counters and signCheckerName
// pass unchanged. Last, every text and list item must be within its limit
// (util/text_limits.h): "<what> длиннее N символов".
util::Result<Config> Normalize(Config c);

}  // namespace refdata
