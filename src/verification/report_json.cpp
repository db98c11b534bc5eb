#include "verification/report_json.h"

#include <nlohmann/json.hpp>

#include "json/json.h"

namespace verification {

namespace {

using json::Json;

template <class T>
Json OrNull(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

Json EncodeInstallation(const Installation& s) {
  Json files = Json::array();
  for (const FileCheck& f : s.Files) {
    Json o = Json::object();
    o["name"] = f.Name;
    o["sha256"] = f.Sha256;
    o["expected"] = OrNull(f.Expected);
    o["ok"] = f.Ok;
    files.push_back(std::move(o));
  }
  Json o = Json::object();
  o["version"] = s.Version;
  o["commit"] = s.Commit;
  o["buildType"] = s.BuildType;
  o["compiler"] = s.Compiler;
  o["os"] = s.OS;
  o["sqliteVersion"] = s.SQLiteVersion;
  o["schemaVersion"] = s.SchemaVersion;
  o["manifest"] = s.Manifest;
  o["files"] = std::move(files);
  o["problems"] = s.Problems;
  return o;
}

Json EncodeCase(const CaseResult& c) {
  Json o = Json::object();
  o["group"] = c.Group;
  o["name"] = c.Name;
  o["quantity"] = c.Quantity;
  o["certified"] = c.Certified;
  o["computed"] = OrNull(c.Computed);
  o["lre"] = OrNull(c.LRE);
  o["required"] = c.Required;
  o["passed"] = c.Passed;
  o["note"] = c.Note;
  return o;
}

template <class T>
std::optional<T> Optional(const Json& v) {
  if (v.is_null()) return std::nullopt;
  return v.get<T>();
}

}  // namespace

util::Result<std::string> EncodeReport(const Report& r) {
  Json cases = Json::array();
  for (const CaseResult& c : r.Cases) cases.push_back(EncodeCase(c));
  Json o = Json::object();
  o["passed"] = r.Passed;
  o["ranAt"] = r.RanAt;
  o["user"] = r.User;
  o["durationMs"] = r.DurationMs;
  o["installation"] = EncodeInstallation(r.Setup);
  o["cases"] = std::move(cases);
  o["casesPassed"] = r.CasesPassed;
  o["casesFailed"] = r.CasesFailed;
  return json::Write(o);
}

util::Result<Report> DecodeReport(std::string_view text) {
  auto read = json::ReadFirst(text);
  if (!read) return util::Error("отчёт проверки повреждён: " + read.error().message());
  // The text is the program's own: the library's type checks are enough,
  // and any exception they throw stops here.
  try {
    const Json& o = *read;
    Report r;
    r.Passed = o.at("passed").get<bool>();
    r.RanAt = o.at("ranAt").get<std::string>();
    r.User = o.at("user").get<std::string>();
    r.DurationMs = o.at("durationMs").get<int64_t>();
    const Json& s = o.at("installation");
    r.Setup.Version = s.at("version").get<std::string>();
    r.Setup.Commit = s.at("commit").get<std::string>();
    r.Setup.BuildType = s.at("buildType").get<std::string>();
    r.Setup.Compiler = s.at("compiler").get<std::string>();
    r.Setup.OS = s.at("os").get<std::string>();
    r.Setup.SQLiteVersion = s.at("sqliteVersion").get<std::string>();
    r.Setup.SchemaVersion = s.at("schemaVersion").get<int64_t>();
    r.Setup.Manifest = s.at("manifest").get<std::string>();
    for (const Json& f : s.at("files")) {
      r.Setup.Files.push_back({f.at("name").get<std::string>(), f.at("sha256").get<std::string>(),
                               Optional<std::string>(f.at("expected")), f.at("ok").get<bool>()});
    }
    r.Setup.Problems = s.at("problems").get<std::vector<std::string>>();
    for (const Json& c : o.at("cases")) {
      r.Cases.push_back(
          {c.at("group").get<std::string>(), c.at("name").get<std::string>(), c.at("quantity").get<std::string>(),
           c.at("certified").get<std::string>(), Optional<std::string>(c.at("computed")), Optional<double>(c.at("lre")),
           c.at("required").get<std::string>(), c.at("passed").get<bool>(), c.at("note").get<std::string>()});
    }
    r.CasesPassed = o.at("casesPassed").get<int64_t>();
    r.CasesFailed = o.at("casesFailed").get<int64_t>();
    return r;
  } catch (const std::exception& e) {
    return util::Error(std::string("отчёт проверки повреждён: ") + e.what());
  }
}

}  // namespace verification
