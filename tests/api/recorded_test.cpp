// A fixed list of varied requests — good, malformed, oversized, of wrong
// types, with unknown members, with wrong methods — sent through the whole
// handler, each answer compared with the one recorded in
// recorded_answers.jsonl: the status, the headers a client reads (Allow,
// Retry-After, Content-Type, Content-Disposition) and the body as a JSON
// value (workbooks: status and headers only). It keeps the body reading and
// the error answers of every endpoint group as they are while the code
// behind them changes.
//
// KVARTA_RECORD=1 rewrites the file from the code as it is (review the diff).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "msa/reference_study.h"

namespace {

using api_test::AppFixture;
using api_test::Call;
using api_test::Json;
using api_test::Reply;

struct Case {
  std::string Label;  // unique within the list
  api_test::Call Call;
};

// Bodies every reader must refuse or pass alike.
struct BadBody {
  const char* Label;
  std::string Text;
};

std::vector<BadBody> BadBodies() {
  return {
      {"empty", ""},
      {"not JSON", "not json"},
      {"cut short", R"({"a":[1,2)"},
      {"array", "[1,2,3]"},
      {"null", "null"},
      {"text", R"("<b>&</b>")"},
      {"unknown member", R"({"unknownMember":1})"},
      {"markup in the parser's quote", R"({"a":<&>})"},
      {"too deep", std::string(5000, '[')},
      {"empty object with trailing bytes", "{} trailing <&>"},
      {"over 8 MiB", std::string(8 * 1024 * 1024 + 1, ' ')},
  };
}

Json Values(int n, double centre) {
  Json out = Json::array();
  for (int i = 0; i < n; ++i) out.push_back(centre + 0.01 * ((i * 7) % 11));
  return out;
}

std::vector<Case> Cases(const std::string& admin) {
  std::vector<Case> out;
  auto add = [&](std::string label, std::string method, std::string target, std::string body, std::string cookie = "") {
    out.push_back({std::move(label), {std::move(method), std::move(target), std::move(body), std::move(cookie), {}}});
  };
  auto addAs = [&](std::string label, std::string method, std::string target, const Json& body) {
    add(std::move(label), std::move(method), std::move(target), body.dump(), admin);
  };
  const Json reference = msa_test::ReferenceStudy();

  // Every body-reading route: the malformed bodies, then its own wrong types
  // and good bodies below.
  const std::vector<std::pair<std::string, std::string>> readers = {
      {"POST", "/api/compute"},         {"POST", "/api/detect"},        {"POST", "/api/msa/grr"},
      {"POST", "/api/msa/bias"},        {"POST", "/api/msa/linearity"}, {"POST", "/api/msa/type1"},
      {"POST", "/api/msa/stability"},   {"POST", "/api/report/xlsx"},   {"POST", "/api/report/grr"},
      {"POST", "/api/report/summary"},  {"POST", "/api/auth/login"},    {"POST", "/api/auth/set-secret"},
      {"PUT", "/api/config"},           {"POST", "/api/protocol/next"}, {"POST", "/api/products"},
      {"POST", "/api/characteristics"}, {"POST", "/api/sessions"},      {"POST", "/api/protocols"},
      {"POST", "/api/events"},          {"PUT", "/api/users/1"},
  };
  for (const auto& [method, target] : readers)
    for (const BadBody& b : BadBodies()) add(method + " " + target + ": " + b.Label, method, target, b.Text, admin);
  add("PUT /api/config: over 64 MiB", "PUT", "/api/config", std::string(64 * 1024 * 1024 + 1, ' '), admin);

  // Wrong methods.
  for (const char* target :
       {"/api/compute", "/api/detect", "/api/msa/grr", "/api/msa/bias", "/api/msa/linearity", "/api/msa/type1",
        "/api/msa/stability", "/api/report/xlsx", "/api/report/grr", "/api/report/summary", "/api/protocol/next"}) {
    add(std::string("GET ") + target, "GET", target, "", admin);
    add(std::string("PUT ") + target, "PUT", target, "{}", admin);
  }
  add("DELETE /api/config", "DELETE", "/api/config", "", admin);
  add("POST /api/config", "POST", "/api/config", "{}", admin);
  add("GET /api/health", "GET", "/api/health", "");
  add("POST /api/health", "POST", "/api/health", "{}");
  add("POST /api/compute without a session", "POST", "/api/compute", R"({"chartType":"XMR"})");
  add("POST /api/report/xlsx without a session", "POST", "/api/report/xlsx", "{}");

  // The chart endpoints.
  addAs("compute XMR", "POST", "/api/compute",
        {{"chartType", "XMR"}, {"values", Values(20, 10)}, {"tolerances", {{"usl", 10.3}, {"lsl", 9.8}}}});
  addAs("compute XR", "POST", "/api/compute",
        {{"chartType", "XR"}, {"subgroups", {{1, 2, 3}, {2, 3, 4}, {3, 2, 1}, {2, 2, 3}}}});
  addAs("compute P", "POST", "/api/compute",
        {{"chartType", "P"}, {"counts", {1, 2, 0, 3}}, {"sampleSizes", {50, 50, 50, 50}}});
  addAs("compute unknown chart", "POST", "/api/compute", {{"chartType", "<ZZ>"}});
  addAs("compute refused data", "POST", "/api/compute", {{"chartType", "XMR"}, {"values", {1}}});
  addAs("compute values of text", "POST", "/api/compute", {{"chartType", "XMR"}, {"values", {"1"}}});
  addAs("compute bool as number", "POST", "/api/compute", {{"chartType", "NP"}, {"sampleSize", true}});
  addAs("compute fraction as integer", "POST", "/api/compute", {{"chartType", "C"}, {"counts", {1.5}}});
  addAs("detect values", "POST", "/api/detect", {{"values", Values(20, 5)}});
  addAs("detect both", "POST", "/api/detect", {{"values", {1, 2}}, {"subgroups", {{1, 2}}}});
  addAs("detect lambda text", "POST", "/api/detect", {{"values", {1, 2}}, {"lambda", "0.2"}});

  // The gauge studies.
  addAs("grr ARM", "POST", "/api/msa/grr", {{"method", "ARM"}, {"data", reference}});
  addAs("grr ANOVA with tolerance", "POST", "/api/msa/grr",
        {{"method", "ANOVA"}, {"data", reference}, {"usl", 2}, {"lsl", -2}});
  addAs("grr unknown method", "POST", "/api/msa/grr", {{"method", "<x>"}, {"data", reference}});
  addAs("grr data ragged", "POST", "/api/msa/grr", {{"method", "ARM"}, {"data", {{{1, 2}}, {{1}}}}});
  addAs("bias", "POST", "/api/msa/bias", {{"values", Values(15, 10)}, {"reference", 10.05}});
  addAs("bias reference text", "POST", "/api/msa/bias", {{"values", {1, 2}}, {"reference", "10"}});
  addAs("linearity", "POST", "/api/msa/linearity",
        {{"parts",
          {{{"reference", 2}, {"values", {2.1, 2.0, 1.9}}},
           {{"reference", 4}, {"values", {4.2, 4.0, 4.1}}},
           {{"reference", 6}, {"values", {6.1, 6.3, 6.0}}}}}});
  addAs("type1", "POST", "/api/msa/type1", {{"values", Values(25, 10)}, {"reference", 10.05}, {"usl", 11}, {"lsl", 9}});
  addAs("stability", "POST", "/api/msa/stability",
        {{"groups", {{1, 2, 1.5}, {1.2, 1.8, 1.4}, {1.1, 1.9, 1.6}}}, {"reference", 1.5}});

  // The workbook routes.
  addAs("report xlsx XMR", "POST", "/api/report/xlsx",
        {{"meta", {{"protocolNo", "SPC-1"}, {"date", "2024-05-31"}}},
         {"paramName", "Диаметр"},
         {"chartType", "XMR"},
         {"values", Values(20, 10)},
         {"tolerances", {{"usl", 10.3}, {"lsl", 9.8}}},
         {"unknownMember", {{"ignored", true}}}});
  addAs("report xlsx refused data", "POST", "/api/report/xlsx", {{"chartType", "XMR"}, {"values", {1}}});
  addAs("report xlsx unknown chart", "POST", "/api/report/xlsx", {{"chartType", "<ZZ>&"}, {"values", {1, 2, 3}}});
  addAs("report xlsx meta of wrong type", "POST", "/api/report/xlsx", {{"meta", "<meta>"}});
  addAs("report xlsx values of text", "POST", "/api/report/xlsx", {{"chartType", "XMR"}, {"values", {"1", "2"}}});
  addAs("report xlsx attribute", "POST", "/api/report/xlsx",
        {{"chartType", "C"}, {"counts", {1, 2, 0, 3, 2}}, {"paramName", "Царапины"}});
  addAs("report grr ARM", "POST", "/api/report/grr",
        {{"meta", {{"protocolNo", "GRR-1"}}}, {"method", "ARM"}, {"data", reference}, {"usl", 2}, {"lsl", -2}});
  addAs("report grr unknown method", "POST", "/api/report/grr", {{"method", "arm"}, {"data", reference}});
  addAs("report grr half a tolerance", "POST", "/api/report/grr",
        {{"method", "ANOVA"}, {"data", reference}, {"usl", 2}});
  addAs("report grr refused data", "POST", "/api/report/grr", {{"method", "RANGE"}, {"data", {{{1}}}}});
  addAs("report grr data of text", "POST", "/api/report/grr", {{"method", "ARM"}, {"data", "<&>"}});
  addAs("report summary", "POST", "/api/report/summary",
        {{"meta", {{"operator", "Инженер"}}}, {"summary", {{"from", "2024-01-01"}, {"to", "2024-12-31"}}}});
  addAs("report summary period of wrong type", "POST", "/api/report/summary", {{"summary", {{"from", 1}}}});

  // The configuration, numbering, sign-in and the store's groups.
  add("GET /api/config", "GET", "/api/config", "", admin);
  addAs("PUT /api/config bad kind list", "PUT", "/api/config", {{"workshops", "Цех"}});
  addAs("protocol next", "POST", "/api/protocol/next", {{"workshop", "Цех 1"}, {"kind", "spc"}});
  addAs("protocol next unknown kind", "POST", "/api/protocol/next", {{"kind", "<x>"}});
  addAs("login unknown user", "POST", "/api/auth/login", {{"userId", 999}, {"secret", "abcd"}});
  addAs("login secret of wrong type", "POST", "/api/auth/login", {{"userId", 1}, {"secret", 1234}});
  add("login secret quoted by the parser", "POST", "/api/auth/login", R"({"userId":1,"secret":"abc)");
  addAs("set-secret short", "POST", "/api/auth/set-secret", {{"userId", 1}, {"secret", " a "}});
  addAs("products create", "POST", "/api/products", {{"name", "Вал <&>"}});
  addAs("products create duplicate", "POST", "/api/products", {{"name", "Вал <&>"}});
  addAs("products name of wrong type", "POST", "/api/products", {{"name", 5}});
  addAs("characteristics create", "POST", "/api/characteristics", {{"operationId", 1}, {"name", "Диаметр"}});
  add("GET /api/tree", "GET", "/api/tree", "", admin);
  addAs("sessions create unknown characteristic", "POST", "/api/sessions", {{"characteristicId", 999}});
  addAs("protocols create", "POST", "/api/protocols", {{"paramName", "Диаметр"}, {"snapshot", {{"chartType", "XMR"}}}});
  addAs("protocols snapshot of wrong type", "POST", "/api/protocols", {{"paramName", "Д"}, {"snapshot", 1}});
  addAs("events create", "POST", "/api/events",
        {{"characteristicId", 1}, {"pointIndex", 0}, {"eventType", "Переналадка"}});
  addAs("users update", "PUT", "/api/users/1", {{"name", "Админов"}, {"role", "admin"}, {"active", true}});
  addAs("users update bad id", "PUT", "/api/users/x", {{"name", "Админов"}});
  return out;
}

// Texts that change with the day the test runs: timestamps, dates and the
// current year (inside protocol numbers).
void MaskToday(Json& v, const std::string& year) {
  static const std::regex kDate(R"(\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}:\d{2}Z)?)");
  if (v.is_string()) {
    std::string s = std::regex_replace(v.get<std::string>(), kDate, "<date>");
    for (size_t at; (at = s.find(year)) != std::string::npos;) s.replace(at, year.size(), "<year>");
    v = s;
  } else if (v.is_structured()) {
    for (auto& item : v) MaskToday(item, year);
  }
}

// The audit chain's digits follow from the records' times: kept out too.
void MaskChainDigits(Json& v) {
  if (v.is_object() && v.contains("hash16")) v["hash16"] = "<hash16>";
  if (v.is_structured())
    for (auto& item : v) MaskChainDigits(item);
}

Json AnswerOf(const Case& c, const Reply& r) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  const std::string year = std::to_string(tm.tm_year + 1900);

  Json line = Json::object();
  line["case"] = c.Label;
  line["status"] = r.Status;
  Json headers = Json::object();
  for (const char* name : {"Allow", "Retry-After", "Content-Type", "Content-Disposition"})
    if (auto v = r.HeaderFields.Get(name); !v.empty()) headers[name] = v;
  line["headers"] = headers;
  const bool workbook = r.HeaderFields.Get("Content-Type").find("spreadsheetml") != std::string::npos;
  Json body = workbook ? Json("<workbook>") : r.Body;
  MaskToday(body, year);
  MaskChainDigits(body);
  line["body"] = body;
  return line;
}

class RecordedAnswers : public AppFixture {};

TEST_F(RecordedAnswers, AnswerAsRecorded) {
  const std::string admin = SessionFor(AddUser("Админов", "admin").ID);
  Exec(
      "INSERT INTO products (name) VALUES ('Корпус');"
      "INSERT INTO operations (product_id, name, workshop) VALUES (1, 'Токарная', 'Цех 1');");
  std::vector<Json> got;
  for (const Case& c : Cases(admin)) got.push_back(AnswerOf(c, Send(c.Call)));

  const std::string path = KVARTA_RECORDED_ANSWERS;
  if (const char* record = std::getenv("KVARTA_RECORD"); record && std::string(record) == "1") {
    std::ofstream file(path, std::ios::trunc);
    for (const Json& line : got) file << line.dump(-1, ' ', false) << '\n';
    GTEST_SKIP() << "recorded " << got.size() << " answers into " << path;
  }
  std::ifstream file(path);
  ASSERT_TRUE(file) << "no recording at " << path;
  std::vector<Json> want;
  for (std::string line; std::getline(file, line);) want.push_back(Json::parse(line));
  ASSERT_EQ(want.size(), got.size()) << "the list of requests changed: record it anew";
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "request " << i;
}

}  // namespace
