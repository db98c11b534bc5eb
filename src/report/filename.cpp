#include "report/filename.h"

#include "report/texts.h"
#include "util/percent.h"
#include "util/utf8.h"

namespace report {

namespace {

// The longest name part, in bytes of UTF-8: with its prefix and ".xlsx" the
// name stays under the 255 bytes file systems allow, and its percent-encoded
// form fits a header line (a name of tens of kilobytes was refused by the
// transport as a header, so the workbook never left).
constexpr size_t kMaxNameBytes = 200;

// s cut to at most kMaxNameBytes at a character boundary.
std::string Capped(std::string s) {
  if (s.size() <= kMaxNameBytes) return s;
  size_t end = kMaxNameBytes;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  s.resize(end);
  return s;
}

std::string FirstNonBlank(std::string_view a, std::string_view b, std::string_view fallback) {
  std::string s = util::TrimSpace(a);
  if (s.empty()) s = util::TrimSpace(b);
  if (s.empty()) s = std::string(fallback);
  return s;
}

// The characters a header parameter or a file system may trip over.
std::string Underscored(std::string s) {
  static constexpr std::string_view kReplaced = " \"$&'+,/:;=@\\";
  for (char& c : s)
    if (kReplaced.find(c) != std::string_view::npos) c = '_';
  return s;
}

}  // namespace

std::string ReportFilename(std::string_view protocolNo, std::string_view paramName) {
  std::string s(protocolNo);
  if (s.empty()) s = std::string(paramName);
  if (s.empty()) s = "protocol";
  s = util::TrimSpace(s);
  for (char& c : s)
    if (c == ' ') c = '_';
  return "SPC_" + Capped(std::move(s)) + ".xlsx";
}

std::string GrrFilename(std::string_view protocolNo, std::string_view paramName) {
  return "GRR_" + Capped(Underscored(FirstNonBlank(protocolNo, paramName, "GRR"))) + ".xlsx";
}

std::string SummaryFilename(std::string_view from, std::string_view to) {
  std::string s(text::kSumSheet);
  for (std::string_view part : {from, to}) {
    const std::string t = util::TrimSpace(part);
    if (!t.empty()) s += "_" + t;
  }
  return Capped(Underscored(s)) + ".xlsx";
}

std::string ContentDisposition(std::string_view plain, std::string_view name) {
  return "attachment; filename=\"" + std::string(plain) + "\"; filename*=UTF-8''" + util::PercentEncodeSegment(name);
}

}  // namespace report
