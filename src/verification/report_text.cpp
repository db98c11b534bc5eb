#include "verification/report_text.h"

#include "util/format.h"

namespace verification {

namespace {

std::string LreText(const std::optional<double>& lre) {
  if (!lre) return "—";
  std::string t = util::Format("%s", util::FormatG(*lre));
  return t;
}

}  // namespace

std::string ReportText(const Report& r) {
  const Installation& s = r.Setup;
  std::string out;
  out += util::Format("ПК «Kvarta»: проверка расчётов — %s\n", r.Passed ? "ПРОЙДЕНА" : "НЕ ПРОЙДЕНА");
  out += util::Format("Время (UTC): %s · пользователь: %s · %d мс\n", r.RanAt, r.User, r.DurationMs);
  out += util::Format("Версия %s, коммит %s, сборка %s, компилятор %s\n", s.Version, s.Commit, s.BuildType, s.Compiler);
  out += util::Format("ОС: %s · SQLite %s · схема БД %d\n", s.OS, s.SQLiteVersion, s.SchemaVersion);
  out += util::Format("Манифест: %s\n", s.Manifest);
  for (const FileCheck& f : s.Files) {
    out += util::Format("  %s %s %s\n", f.Ok ? "ok  " : "НЕТ ", f.Sha256.empty() ? "—" : f.Sha256, f.Name);
  }
  for (const std::string& p : s.Problems) out += "  ! " + p + "\n";
  std::string group;
  for (const CaseResult& c : r.Cases) {
    if (c.Group != group) {
      group = c.Group;
      out += "\n" + group + "\n";
    }
    out += util::Format("  %s %s · %s: аттест. %s, вычисл. %s, LRE %s (%s)%s\n", c.Passed ? "ok  " : "НЕТ ", c.Name,
                        c.Quantity, c.Certified, c.Computed.value_or("—"), LreText(c.LRE), c.Required,
                        c.Note.empty() ? "" : " — " + c.Note);
  }
  out += util::Format("\nИтог: примеров пройдено %d, не пройдено %d; несоответствий установки %d\n", r.CasesPassed,
                      r.CasesFailed, s.Problems.size());
  return out;
}

}  // namespace verification
