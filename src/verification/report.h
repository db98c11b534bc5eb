// The calculation verification report: what is installed, checked against
// the build's manifest, and the certified cases run through the program's
// own calculations. Plain records; the suite fills them (suite.h), the
// endpoints and the command line encode them (report_json.h, report_text.h),
// the workbook builder lays them out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace verification {

// One installed file: its SHA-256 now and the one the manifest holds.
struct FileCheck {
  std::string Name;
  std::string Sha256;                   // "" when the file could not be read
  std::optional<std::string> Expected;  // absent when the manifest has no line for it
  bool Ok = false;
};

struct Installation {
  std::string Version;
  std::string Commit;
  std::string BuildType;
  std::string Compiler;
  std::string OS;
  std::string SQLiteVersion;
  int64_t SchemaVersion = 0;
  std::string Manifest;  // where the manifest was looked for
  std::vector<FileCheck> Files;
  std::vector<std::string> Problems;  // Russian sentences; empty when all match
};

// One certified case after its run.
struct CaseResult {
  std::string Group;
  std::string Name;
  std::string Quantity;
  std::string Certified;                // as published
  std::optional<std::string> Computed;  // 15 significant digits; absent when not computed
  std::optional<double> LRE;            // one decimal, at most 15; absent when not computed
  std::string Required;                 // "LRE ≥ 9", "точно", …
  bool Passed = false;
  std::string Note;  // why it failed, or a remark; "" otherwise
};

struct Report {
  bool Passed = false;
  std::string RanAt;  // UTC, 2026-12-16T08:00:00Z
  std::string User;
  int64_t DurationMs = 0;
  Installation Setup;
  std::vector<CaseResult> Cases;
  int64_t CasesPassed = 0;
  int64_t CasesFailed = 0;
};

}  // namespace verification
