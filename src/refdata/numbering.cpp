#include "refdata/numbering.h"

#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>

#include "refdata/cache.h"
#include "refdata/config.h"
#include "util/format.h"
#include "util/text_limits.h"
#include "util/utf8.h"

namespace refdata {

util::Result<std::string> NormalizeKind(std::string_view kind) {
  std::string k = util::TrimSpace(kind);
  for (char& ch : k) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  if (k.empty()) return std::string("SPC");
  if (k == "SPC" || k == "MSA") return k;
  return util::Error(util::Format("вид протокола должен быть SPC или MSA, получено %q", kind), &ErrProtocolKind);
}

namespace {

std::string Padded(int64_t v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
  return buf;
}

}  // namespace

std::string FormatProtocolNo(std::string_view tmpl, std::string_view workshop, int year, int month, int64_t counter) {
  const std::pair<std::string_view, std::string> values[] = {
      {"{ЦЕХ}", util::TrimSpace(workshop)},
      {"{ГГГГ}", Padded(year, 4)},
      {"{ММ}", Padded(month, 2)},
      {"{NNN}", Padded(counter, 3)},
  };
  std::string out;
  out.reserve(tmpl.size() + 32);
  size_t i = 0;
  while (i < tmpl.size()) {
    bool replaced = false;
    if (tmpl[i] == '{') {
      for (const auto& [placeholder, value] : values) {
        if (tmpl.substr(i, placeholder.size()) == placeholder) {
          out += value;
          i += placeholder.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += tmpl[i++];
  }
  return out;
}

util::Result<std::string> ConfigCache::Advance(Config& next, std::string_view workshop, const std::string& kind) {
  const bool msa = kind == "MSA";
  std::string& tmpl = msa ? next.ProtocolTemplateMsa : next.ProtocolTemplate;
  int64_t& counter = msa ? next.ProtocolCounterMsa : next.ProtocolCounter;
  const std::string_view use = util::TrimSpace(tmpl).empty()
                                   ? (msa ? kDefaultProtocolTemplateMsa : kDefaultProtocolTemplate)
                                   : std::string_view(tmpl);
  // A number is only as long as its template and workshop allow: both are
  // bounded before anything is built, the number itself before it is drawn.
  if (auto st = util::CheckLength(workshop, util::limits::kWorkshop); !st)
    return util::Error(st.error().message(), &ErrNumberText);
  if (auto st = util::CheckLength(use, util::limits::kProtocolTemplate); !st)
    return util::Error(st.error().message(), &ErrNumberText);
  if (counter == std::numeric_limits<int64_t>::max()) return util::Errorf("счётчик номеров %s исчерпан", kind);
  ++counter;

  const std::time_t now = clock_();
  std::tm local{};
  localtime_r(&now, &local);
  std::string number = FormatProtocolNo(use, workshop, local.tm_year + 1900, local.tm_mon + 1, counter);
  if (auto st = util::CheckLength(number, util::limits::kProtocolNo); !st)
    return util::Error(st.error().message(), &ErrNumberText);
  return number;
}

util::Result<std::string> ConfigCache::NextProtocolNoKind(std::string_view workshop, std::string_view kind) {
  auto k = NormalizeKind(kind);
  if (!k) return k.error();

  std::unique_lock lock(mu_);
  if (!backend_) {
    Config next = *CurrentLocked();
    auto number = Advance(next, workshop, *k);
    if (!number) return number.error();
    auto text = EncodeStored(next);
    if (!text) return text.error();
    if (auto st = StoreLocked(*text, AuditNote{}); !st) return st.error();
    cached_ = std::make_shared<const Config>(std::move(next));
    return number;
  }
  // The counter is read, advanced and stored in one step of the backend
  // (one database transaction holding the document's row), from the stored
  // document rather than the cache: another instance may have drawn since.
  std::optional<Config> drawn;
  std::string number;
  auto stored = backend_->Update([&](const StoredText& current) -> util::Result<std::string> {
    Config next = current.Found ? LayOverText(DefaultConfig(), current.Text) : DefaultConfig();
    auto n = Advance(next, workshop, *k);
    if (!n) return n.error();
    auto text = EncodeStored(next);
    if (!text) return text.error();
    number = std::move(*n);
    drawn = std::move(next);
    return text;
  });
  if (!stored) return stored.error();
  cached_ = std::make_shared<const Config>(std::move(*drawn));
  cachedVersion_.reset();  // the new stamp is read at the next check
  return number;
}

util::Result<std::string> NextProtocolNoKind(std::string_view workshop, std::string_view kind) {
  return Process().NextProtocolNoKind(workshop, kind);
}

}  // namespace refdata
