#include "aqdef/reader.h"

#include <algorithm>

#include "aqdef/encoding.h"
#include "aqdef/number.h"
#include "aqdef/texts.h"
#include "util/format.h"
#include "util/utf8.h"

namespace aqdef {

namespace {

constexpr char kCharSeparator = '\x0F';
constexpr char kFieldSeparator = '\x14';
// Indexes beyond this are taken for damage, not for a real file.
constexpr int kMaxIndex = 99999;

// Characteristic fields this system reads.
constexpr int kNumber = 2001, kName = 2002, kKind = 2004, kDecimals = 2022, kNominal = 2101, kLower = 2110,
              kUpper = 2111, kLowerAllowance = 2112, kUpperAllowance = 2113, kUnit = 2142;
// Value fields.
constexpr int kValueText = 1, kAttribute = 2, kDate = 4, kBatch = 6, kOperator = 8, kGauge = 12;
constexpr int kCount = 100;

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "Kxxxx[/i]" at the start of a line, with the rest after one blank.
struct KField {
  int Key = 0;
  std::optional<int> Index;  // absent: no "/"
  bool BadIndex = false;
  std::string_view Name;  // "K2101/3" as written
  std::string_view Text;
};

std::optional<KField> SplitKField(std::string_view line) {
  if (line.size() < 5 || line[0] != 'K' || !std::all_of(line.begin() + 1, line.begin() + 5, IsDigit))
    return std::nullopt;
  KField f;
  f.Key = (line[1] - '0') * 1000 + (line[2] - '0') * 100 + (line[3] - '0') * 10 + (line[4] - '0');
  size_t pos = 5;
  if (pos < line.size() && line[pos] == '/') {
    size_t start = ++pos;
    while (pos < line.size() && IsDigit(line[pos])) ++pos;
    auto index = ParseInteger(line.substr(start, pos - start));
    if (!index || *index > kMaxIndex) f.BadIndex = true;
    f.Index = index.value_or(0);
  }
  if (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') return std::nullopt;
  f.Name = line.substr(0, pos);
  f.Text = TrimBlanks(line.substr(pos));
  return f;
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

}  // namespace

std::string Reader::Place::Text() const {
  return Field.empty() ? util::Format(kPlaceText, File, Line) : util::Format(kFieldPlaceText, File, Line, Field);
}

util::Status Reader::Feed(std::string_view fileName, std::string_view bytes) {
  DecodedText decoded = DecodeText(bytes);
  const std::string name(EncodingName(decoded.Used));
  if (std::find(encodings_.begin(), encodings_.end(), name) == encodings_.end()) encodings_.push_back(name);
  std::string_view text = decoded.Text;
  if (TrimBlanks(text).find_first_not_of("\r\n") == std::string_view::npos)
    return util::Error(util::Format(kEmptyFileText, fileName));
  int lineNo = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++lineNo;
    std::string_view line = TrimBlanks(text.substr(start, end - start));
    if (!line.empty()) {
      if (auto st = Line(line, Place{fileName, lineNo, {}}); !st) return st;
    }
    start = end + 1;
  }
  return {};
}

util::Status Reader::Line(std::string_view line, const Place& place) {
  if (auto f = SplitKField(line)) {
    const Place fieldPlace{place.File, place.Line, f->Name};
    if (f->BadIndex) return util::Error(util::Format(kBadIndexText, fieldPlace.Text()));
    return Field(f->Key, f->Index.value_or(1), f->Text, fieldPlace);
  }
  const bool compact = line.find(kCharSeparator) != std::string_view::npos ||
                       line.find(kFieldSeparator) != std::string_view::npos;
  // A file of one characteristic may write its values one per line.
  if (compact || (chars_.size() == 1 && ParseNumber(line))) return CompactLine(line, place);
  std::string shown(line.substr(0, 40));
  return util::Error(util::Format(kStrayLineText, place.Text(), util::ToValidUtf8(shown)));
}

util::Status Reader::Field(int key, int index, std::string_view text, const Place& place) {
  if (key == kCount) {
    auto n = ParseInteger(text);
    if (!n || *n < 1) return util::Error(util::Format(kBadCountText, place.Text(), text));
    count_ = *n;
    return {};
  }
  if (key < kCount) return ValueField(key, index, text, place);
  Raw raw{std::string(text), place.Text()};
  if (key >= 1000 && key < 2000) {
    if (index == 0) {
      partDefaults_[key] = std::move(raw);
    } else {
      currentPart_ = index;
      parts_[index][key] = std::move(raw);
    }
    return {};
  }
  if (key >= 2000 && key < 3000) {
    if (index == 0) {
      charDefaults_[key] = std::move(raw);
      return {};
    }
    if (count_ && index > *count_) return util::Error(util::Format(kIndexOverCountText, place.Text(), index, *count_));
    auto [it, added] = chars_.try_emplace(index);
    if (added) it->second.Part = currentPart_;
    it->second.Fields[key] = std::move(raw);
  }
  // Other fields (structure, process data, …) are not used here.
  return {};
}

util::Status Reader::ValueField(int key, int index, std::string_view text, const Place& place) {
  if (key == kValueText) {
    if (index == 0) return util::Error(util::Format(kAllValuesIndexText, place.Text()));
    Value v;
    v.Text = text;
    return AddValue(index, std::move(v), place);
  }
  if (key != kAttribute && key != kDate && key != kBatch && key != kOperator && key != kGauge) return {};
  std::optional<int> attribute;
  if (key == kAttribute) {
    attribute = ParseInteger(text);
    if (!attribute) return util::Error(util::Format(kBadIntegerText, place.Text(), text));
  }
  auto apply = [&](Value& v) {
    switch (key) {
      case kAttribute:
        v.Attribute = *attribute;
        break;
      case kDate:
        v.Date = text;
        break;
      case kBatch:
        v.Batch = text;
        break;
      case kOperator:
        v.Operator = text;
        break;
      default:
        v.Gauge = text;
    }
  };
  if (index == 0) {
    for (auto& [i, c] : chars_)
      if (!c.Values.empty()) apply(c.Values.back());
    return {};
  }
  auto it = chars_.find(index);
  if (it == chars_.end()) return util::Error(util::Format(kUnknownCharacteristicText, place.Text(), index));
  if (it->second.Values.empty()) return util::Error(util::Format(kFieldWithoutValueText, place.Text()));
  apply(it->second.Values.back());
  return {};
}

util::Status Reader::CompactLine(std::string_view line, const Place& place) {
  const std::vector<std::string_view> chunks = Split(line, kCharSeparator);
  for (size_t j = 0; j < chunks.size(); ++j) {
    const int index = static_cast<int>(j) + 1;
    const std::vector<std::string_view> f = Split(chunks[j], kFieldSeparator);
    auto at = [&](size_t k) { return k < f.size() ? TrimBlanks(f[k]) : std::string_view(); };
    if (at(0).empty() && at(1).empty()) continue;  // no value of this characteristic in the line
    if (!chars_.contains(index)) {
      if (index > static_cast<int>(chars_.size()))
        return util::Error(util::Format(kTooManyChunksText, place.Text(), static_cast<int>(chars_.size())));
      return util::Error(util::Format(kUnknownCharacteristicText, place.Text(), index));
    }
    Value v;
    v.Text = at(0);
    if (!at(1).empty()) {
      auto attribute = ParseInteger(at(1));
      if (!attribute) return util::Error(util::Format(kBadIntegerText, place.Text(), at(1)));
      v.Attribute = *attribute;
    }
    v.Date = at(2);
    v.Batch = at(4);
    v.Operator = at(6);
    v.Gauge = at(9);
    if (auto st = AddValue(index, std::move(v), place); !st) return st;
  }
  return {};
}

util::Status Reader::AddValue(int index, Value v, const Place& place) {
  auto it = chars_.find(index);
  if (it == chars_.end()) return util::Error(util::Format(kUnknownCharacteristicText, place.Text(), index));
  if (++valueCount_ > maxValues_)
    return util::Error(util::Format(kTooManyValuesText, place.Text(), static_cast<int64_t>(maxValues_)),
                       &ErrTooManyValues);
  // A value that counts must be a number; marked ones are shown as written.
  if (v.Attribute == kValid && !ParseNumber(v.Text))
    return util::Error(util::Format(kBadNumberText, place.Text(), v.Text));
  it->second.Values.push_back(std::move(v));
  return {};
}

util::Result<File> Reader::Finish() {
  if (chars_.empty()) return util::Error(std::string(kNoCharacteristicsText));
  File out;
  for (size_t i = 0; i < encodings_.size(); ++i) out.Encoding += (i > 0 ? ", " : "") + encodings_[i];
  out.ValueCount = valueCount_;
  if (!count_) {
    out.Notes.emplace_back(kNoCountNote);
  } else if (*count_ != static_cast<int>(chars_.size())) {
    out.Notes.push_back(util::Format(kCountDiffersNote, *count_, static_cast<int>(chars_.size())));
  }

  std::map<int, Part> parts;
  for (auto& entry : parts_) {
    Part& p = parts[entry.first];
    const auto& fields = entry.second;
    auto text = [&](int key) -> std::optional<std::string> {
      if (auto f = fields.find(key); f != fields.end()) return f->second.Text;
      if (auto d = partDefaults_.find(key); d != partDefaults_.end()) return d->second.Text;
      return std::nullopt;
    };
    p.Number = text(1001);
    p.Name = text(1002);
  }
  for (auto& entry : chars_) {
    const int index = entry.first;
    auto& state = entry.second;
    auto raw = [&](int key) -> const Raw* {
      if (auto f = state.Fields.find(key); f != state.Fields.end()) return &f->second;
      if (auto d = charDefaults_.find(key); d != charDefaults_.end()) return &d->second;
      return nullptr;
    };
    Characteristic c;
    c.Index = index;
    if (const Raw* r = raw(kNumber)) c.Number = r->Text;
    if (const Raw* r = raw(kName)) c.Name = r->Text;
    if (const Raw* r = raw(kUnit)) c.Unit = r->Text;
    if (const Raw* r = raw(kKind)) {
      auto kind = ParseInteger(r->Text);
      if (!kind || (*kind != 0 && *kind != 1)) return util::Error(util::Format(kBadKindText, r->Place, r->Text));
      c.Attributive = *kind == 1;
      c.KindGiven = true;
    }
    if (const Raw* r = raw(kDecimals)) {
      // Any whole number is read: whether the passport can take it is the importer's question.
      auto d = ParseInteger(r->Text);
      if (!d) return util::Error(util::Format(kBadIntegerText, r->Place, r->Text));
      c.Decimals = *d;
    }
    std::optional<double> allowances[2];
    struct Target {
      int Key;
      std::optional<double>* Into;
    };
    for (Target t : {Target{kNominal, &c.Nominal}, Target{kLower, &c.Lower}, Target{kUpper, &c.Upper},
                     Target{kLowerAllowance, &allowances[0]}, Target{kUpperAllowance, &allowances[1]}}) {
      const Raw* r = raw(t.Key);
      if (r == nullptr || r->Text.empty()) continue;
      auto v = ParseNumber(r->Text);
      if (!v) return util::Error(util::Format(kBadNumberText, r->Place, r->Text));
      *t.Into = *v;
    }
    for (int side = 0; side < 2; ++side) {
      std::optional<double>& limit = side == 0 ? c.Lower : c.Upper;
      if (!allowances[side] || limit) continue;
      if (!c.Nominal)
        return util::Error(
            util::Format(kAllowanceWithoutNominalText, raw(side == 0 ? kLowerAllowance : kUpperAllowance)->Place));
      limit = *c.Nominal + *allowances[side];
    }
    c.Values = std::move(state.Values);
    parts[state.Part].Characteristics.push_back(std::move(c));
  }
  for (auto& [index, p] : parts) out.Parts.push_back(std::move(p));
  return out;
}

}  // namespace aqdef
