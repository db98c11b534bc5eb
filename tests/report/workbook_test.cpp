// The workbook routes end to end: each fixture is posted to its route
// in-process, the answer's status and headers are checked here, and the
// workbook is read back by a real XLSX reader (check_workbook.py over
// python3-openpyxl) that checks the cells, merges, styles, number formats,
// row heights and pictures of the layout. A workbook the reader refuses
// fails the test.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "api/compute.h"
#include "api/endpoint.h"
#include "api/msa.h"
#include "api/report.h"
#include "read_back.h"
#include "store/store_testing.h"
#include "util/base64.h"

namespace {

using api_test::call;
using api_test::EndpointTest;
using api_test::Json;
using api_test::post;
using api_test::Reply;
using report_test::png;
using report_test::readBack;

const http::Handler kXLSX = api::XLSXHandler;
const http::Handler kGRR = api::GRRXLSXHandler;
const http::Handler kCompute = api::ComputeHandler;
constexpr const char* kSpreadsheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

void expectWorkbook(const Reply& r, const std::string& disposition) {
  ASSERT_EQ(r.status, 200) << r.raw.substr(0, 300);
  EXPECT_EQ(r.headers.get("Content-Type"), kSpreadsheet);
  EXPECT_EQ(r.headers.get("Content-Disposition"), disposition);
  EXPECT_EQ(r.headers.get("Content-Length"), std::to_string(r.raw.size()));
}

Json subgroups(int count, int size, double centre, double spread) {
  Json out = Json::array();
  for (int i = 0; i < count; ++i) {
    Json g = Json::array();
    for (int j = 0; j < size; ++j) g.push_back(centre + spread * std::sin(i * 7.0 + j * 3.0));
    out.push_back(g);
  }
  return out;
}

Json meta(const std::string& no) {
  return {{"protocolNo", no},  {"date", "31.05.2024"}, {"operator", "Контролёр 1"}, {"workshop", "Цех 1"},
          {"partName", "Вал"}, {"drawingNo", "ВЛ-01"}, {"batchNo", "П-7"}};
}

Json events(int n) {
  Json out = Json::array();
  for (int i = 0; i < n; ++i)
    out.push_back({{"pointIndex", i},
                   {"eventType", "Переналадка"},
                   {"comment", i % 2 ? "ремонт" : ""},
                   {"createdBy", "Контролёр 1"}});
  return out;
}

// The figures /api/compute gives for the same chart: the workbook must show
// them (one analysis for both).
Json computed(const Json& req) {
  Json body = {{"chartType", req["chartType"]}};
  for (const char* k : {"values", "subgroups", "counts", "sampleSizes", "sampleSize", "tolerances"})
    if (req.contains(k)) body[k] = req[k];
  return post(kCompute, body).body;
}

using SPCWorkbook = EndpointTest;

TEST_F(SPCWorkbook, FullProtocolVoidedWithWarningEventsAndPictures) {
  Json req = {{"meta", meta("SPC-Цех 1-2024-05-001")},
              {"paramName", "Диаметр"},
              {"unit", "мм"},
              {"chartType", "XR"},
              {"subgroups", subgroups(25, 5, 10, 0.1)},
              {"tolerances", {{"nominal", 10}, {"usl", 10.5}, {"lsl", 9.5}}},
              {"chartPng", "data:image/png;base64," + util::base64Encode(png(860, 400))},
              {"histPng", util::base64Encode(png(600, 400))},
              {"events", events(7)},
              {"instrument", "Микрометр № 123"},
              {"instrumentVerifiedUntil", "2024-05-30"},
              {"snapshotOnly", {{"ignored", true}}}};
  req["meta"]["voidedAt"] = "2024-06-01 10:00";
  req["meta"]["voidedBy"] = "admin";
  auto r = post(kXLSX, req);
  expectWorkbook(r,
                 "attachment; filename=\"protocol.xlsx\"; "
                 "filename*=UTF-8''SPC_SPC-%D0%A6%D0%B5%D1%85_1-2024-05-001.xlsx");
  EXPECT_EQ(readBack(r.raw, "spc_full", computed(req)), "");
}

TEST_F(SPCWorkbook, IndividualsWithoutPicturesBannerOrEvents) {
  // "" is charted as X-MR; the subgroups are ignored; the rule line names MR.
  Json values = Json::array();
  for (int i = 0; i < 30; ++i) values.push_back(i < 10 ? 10 + 0.01 * (i % 3) : 10.5 + 0.02 * i);
  Json req = {{"meta", {{"protocolNo", ""}, {"date", "2024-05-31"}}},
              {"paramName", "Длина детали"},
              {"chartType", ""},
              {"values", values},
              {"subgroups", {{1, 2}, {3}}},
              {"tolerances", {{"usl", 12}, {"lsl", 9}}},
              {"instrument", "Штангенциркуль № 5"},
              {"instrumentVerifiedUntil", "2024-05-31"}};
  auto r = post(kXLSX, req);
  expectWorkbook(r,
                 "attachment; filename=\"protocol.xlsx\"; "
                 "filename*=UTF-8''SPC_%D0%94%D0%BB%D0%B8%D0%BD%D0%B0_%D0%B4%D0%B5%D1%82%D0%B0%D0%BB%D0%B8.xlsx");
  Json facts = computed({{"chartType", "XMR"}, {"values", values}, {"tolerances", req["tolerances"]}});
  EXPECT_EQ(readBack(r.raw, "spc_plain", facts), "");
}

TEST_F(SPCWorkbook, FiguresFollowTheCharacteristicsDecimals) {
  Json values = Json::array();
  for (int i = 0; i < 20; ++i) values.push_back(10 + 0.01 * (i % 5) - 0.02);
  Json req = {{"meta", meta("SPC-7")},
              {"unit", "мм"},
              {"chartType", "XMR"},
              {"values", values},
              {"tolerances", {{"nominal", 10}, {"usl", 10.05}, {"lsl", 9.95}}},
              {"decimals", 2}};
  auto r = post(kXLSX, req);
  ASSERT_EQ(r.status, 200) << r.raw;
  const Json formats = {{"D12", "0.00"},  {"F12", "0.00"},    {"B36", "0.000"},
                        {"F37", "0.000"}, {"values", "0.00"}, {"header", "Значение, мм"}};
  EXPECT_EQ(readBack(r.raw, "spc_decimals", formats), "");
  // Whole figures: no decimal point; levels keep their 3. Finer ones: levels one more.
  const std::vector<std::pair<int, Json>> more = {
      {0, {{"D12", "0"}, {"F12", "0"}, {"B36", "0.000"}, {"F37", "0.000"}, {"values", "0"}}},
      {4, {{"D12", "0.0000"}, {"F12", "0.0000"}, {"B36", "0.00000"}, {"F37", "0.00000"}, {"values", "0.0000"}}},
  };
  for (auto [decimals, want] : more) {
    req["decimals"] = decimals;
    want["header"] = "Значение, мм";
    EXPECT_EQ(readBack(post(kXLSX, req).raw, "spc_decimals", want), "") << decimals;
  }
}

TEST_F(SPCWorkbook, BrokenPicturesZeroSpreadAndNoTolerance) {
  Json req = {{"meta", {{"protocolNo", "   "}}},
              {"chartType", "XS"},
              {"subgroups", Json::array({{5, 5, 5, 5, 5, 5}, {5, 5, 5, 5, 5, 5}, {5, 5, 5, 5, 5, 5}})},
              {"chartPng", util::base64Encode("GIF89a\x01\x00\x01\x00 not a png")},
              {"histPng", "data:image/png;base64"}};
  auto r = post(kXLSX, req);
  expectWorkbook(r, "attachment; filename=\"protocol.xlsx\"; filename*=UTF-8''SPC_.xlsx");
  EXPECT_EQ(readBack(r.raw, "spc_broken"), "");
}

TEST_F(SPCWorkbook, HostileInputGivesAnAnswerOrAReadableWorkbook) {
  const std::string real = png(40, 20);
  std::string truncated = real.substr(0, real.size() - 5);
  std::string hugeHeader = real;
  hugeHeader[16] = '\x7f';  // width about 2^31
  std::string noise = "\x89PNG\r\n\x1a\n";
  for (int i = 0; i < 4000; ++i) noise += static_cast<char>((i * 131 + 7) % 256);
  const std::string hostileText = std::string(40000, 'x') + "<&>\"\x01\x1f";
  Json big = Json::array();
  for (int i = 0; i < 1000000; ++i) big.push_back(i % 7);
  struct Case {
    std::string name;
    Json body;
  } cases[] = {
      {"truncated png", {{"values", {1, 2, 3}}, {"chartPng", util::base64Encode(truncated)}}},
      {"huge png header", {{"values", {1, 2, 3}}, {"chartPng", util::base64Encode(hugeHeader)}}},
      {"png noise", {{"values", {1, 2, 3}}, {"chartPng", util::base64Encode(noise)}, {"histPng", "%%%"}}},
      {"control characters",
       {{"values", {1, 2, 3}},
        {"paramName", "\x01<&>\x1f"},
        {"unit", "\x02"},
        {"meta", {{"protocolNo", "\x01<&>"}, {"voidedAt", "\x01"}, {"operator", "\x03"}}},
        {"events", Json::array({Json{{"eventType", "\x04"}, {"pointIndex", -5}}})}}},
      {"overflowing values", {{"values", {1e308, -1e308, 1e308}}, {"tolerances", {{"usl", 1e308}, {"lsl", -1e308}}}}},
      {"a million values", {{"values", big}}},
  };
  for (const Case& c : cases) {
    auto r = post(kXLSX, c.body);
    ASSERT_EQ(r.status, 200) << c.name << ": " << r.raw.substr(0, 300);
    EXPECT_EQ(readBack(r.raw, "opens"), "") << c.name;
  }
  // A text longer than a cell holds is cut, never left out: the banner of a
  // voided protocol with a long reason is still there.
  auto voided = post(kXLSX,
                     {{"values", {1, 2, 3}}, {"meta", {{"voidedAt", "2024-05-31"}, {"voidReason", hostileText}}}});
  ASSERT_EQ(voided.status, 200) << voided.raw.substr(0, 300);
  EXPECT_EQ(readBack(voided.raw, "opens"), "");
  const Json tooLong[] = {
      {{"values", {1, 2, 3}}, {"paramName", hostileText}},
      {{"values", {1, 2, 3}}, {"events", Json::array({Json{{"eventType", hostileText}, {"pointIndex", 0}}})}},
  };
  for (const Json& body : tooLong) {
    auto r = post(kXLSX, body);
    ASSERT_EQ(r.status, 200) << r.raw.substr(0, 300);
    EXPECT_EQ(readBack(r.raw, "opens"), "");
  }
  // The pictures that could not be placed say why in their cell.
  auto r = post(kXLSX, {{"values", {1, 2, 3}}, {"chartPng", util::base64Encode(hugeHeader)}});
  EXPECT_EQ(readBack(r.raw, "cell", {{"A16", "(график не встроен: изображение слишком велико)"}}), "");
  r = post(kXLSX, {{"values", {1, 2, 3}}, {"chartPng", util::base64Encode(truncated)}});
  EXPECT_EQ(readBack(r.raw, "cell", {{"A16", "(график не встроен: изображение не в формате PNG)"}}), "");
}

TEST_F(SPCWorkbook, PicturesKeepTheirWidthWhateverResolutionTheyDeclare) {
  // 192 dpi (7559 pixels per metre), as a picture drawn at pixel ratio 2 may say.
  auto r = post(kXLSX, {{"values", {1, 2, 3}},
                        {"chartPng", util::base64Encode(png(860, 400, 7559))},
                        {"histPng", util::base64Encode(png(600, 400, 2835))}});
  EXPECT_EQ(readBack(r.raw, "pictures", {{"pictures", {{0, 15, 4, 4, 430, 200}, {7, 15, 4, 4, 300, 200}}}}), "");
}

TEST_F(SPCWorkbook, BuildsRunSideBySide) {
  // Requests from the window and the network run at once; each build has
  // its own workbook and folder.
  const Json req = {{"chartType", "XR"},
                    {"subgroups", subgroups(25, 5, 10, 0.1)},
                    {"chartPng", util::base64Encode(png(200, 100))},
                    {"events", events(2)}};
  // Every build's private folder is gone once it has answered.
  store::testing::TempDir tmp;
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string saved = oldTmp != nullptr ? oldTmp : "";
  setenv("TMPDIR", tmp.path().c_str(), 1);
  std::vector<std::string> books(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < books.size(); ++i)
    threads.emplace_back([&, i] {
      auto r = post(kXLSX, req);
      if (r.status == 200) books[i] = r.raw;
    });
  for (auto& t : threads) t.join();
  if (oldTmp != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  for (const std::string& b : books) {
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(readBack(b, "opens"), "");
  }
}

TEST_F(SPCWorkbook, RefusedRequests) {
  for (const char* method : {"GET", "PUT"}) {
    auto r = call(kXLSX, method, "");
    EXPECT_EQ(r.status, 405);
    EXPECT_EQ(r.raw, "{\"error\":\"поддерживается только POST\"}\n");
    EXPECT_FALSE(r.headers.has("Allow"));
  }
  struct Case {
    std::string body;
    int status;
    std::string error;
  } cases[] = {
      {"{", 400, "неверный JSON: "},
      {"", 400, "неверный JSON: пустое тело запроса"},
      {R"({"values":"1,2"})", 400, "неверный JSON: поле \"values\": ожидается массив, получено: строка"},
      {R"({"meta":{"date":5}})", 400, "неверный JSON: поле \"meta.date\": ожидается строка, получено: число"},
      {R"({"events":[{"pointIndex":1.5}]})", 400,
       "неверный JSON: поле \"events[0].pointIndex\": ожидается целое число"},
      {R"({"values":[1]})", 422, "compute: нужно не менее 2 значений"},
      {R"({"chartType":"XR","subgroups":[[1,2],[3]]})", 422,
       "compute: нет коэффициентов для данного n (поддерживается 2…10)"},
      {R"({"chartType":"P","counts":[1]})", 422, "compute: нужно не менее 2 выборок"},
      {R"({"chartType":"P","counts":[1,2]})", 422,
       "compute: число выборок и число объёмов должны совпадать, объёмы ≥ 1"},
  };
  for (const Case& c : cases) {
    auto r = call(kXLSX, "POST", c.body);
    EXPECT_EQ(r.status, c.status) << c.body;
    EXPECT_EQ(r.headers.get("Content-Type"), "application/json; charset=utf-8");
    ASSERT_TRUE(r.body.is_object()) << r.raw;
    EXPECT_EQ(r.body["error"].get<std::string>().rfind(c.error, 0), 0u) << r.raw;
  }
  // <, > and & of a message are escaped in the report envelope.
  auto r = call(kXLSX, "POST", "<&>");
  EXPECT_NE(r.raw.find("\\u003c"), std::string::npos) << r.raw;
  EXPECT_EQ(r.raw.find('<'), std::string::npos) << r.raw;
}

using AttributeWorkbook = EndpointTest;

TEST_F(AttributeWorkbook, VaryingLimitsConstantLimitsAndLowCounts) {
  Json npCounts = Json::array();
  for (int i = 0; i < 25; ++i) npCounts.push_back(1 + i % 4);
  struct Case {
    std::string check;
    Json body;
  } cases[] = {
      {"p_vary",
       {{"meta", meta("SPC-1")},
        {"paramName", "Трещины"},
        {"chartType", "P"},
        {"counts", {2, 3, 5}},
        {"sampleSizes", {50, 50, 80}},
        {"chartPng", util::base64Encode(png(900, 500))},
        {"instrument", "Лупа № 2"},
        {"instrumentVerifiedUntil", "2020-01-01"},
        {"events", events(3)}}},
      {"np_const", {{"chartType", "NP"}, {"counts", npCounts}, {"sampleSize", 50}}},
      {"c_low", {{"chartType", "C"}, {"counts", {1, 2, 0, 3, 1}}}},
      {"u_chart", {{"chartType", "U"}, {"counts", {6, 6}}, {"sampleSizes", {50, 50}}}},
  };
  for (const Case& c : cases) {
    auto r = post(kXLSX, c.body);
    ASSERT_EQ(r.status, 200) << c.check << ": " << r.raw.substr(0, 300);
    EXPECT_EQ(readBack(r.raw, c.check, computed(c.body)), "") << c.check;
  }
}

// A crossed study [part][operator][trial] whose every cell has the same
// range, so that no range goes over UCL_R.
Json study(int parts, int operators, int trials, double interaction) {
  Json data = Json::array();
  for (int p = 0; p < parts; ++p) {
    Json ops = Json::array();
    for (int o = 0; o < operators; ++o) {
      Json t = Json::array();
      for (int k = 0; k < trials; ++k) t.push_back(10 + 0.1 * p + 0.01 * o + 0.002 * k + interaction * ((p * o) % 3));
      ops.push_back(t);
    }
    data.push_back(ops);
  }
  return data;
}

// The /api/msa/grr answer for the study of a workbook request.
Json studied(const Json& req) {
  Json body = Json::object();
  for (const char* k : {"method", "data", "a", "b", "usl", "lsl", "operatorNames"})
    if (req.contains(k)) body[k] = req[k];
  return post(api::MSAHandler, body).body;
}

using GRRWorkbook = EndpointTest;

TEST_F(GRRWorkbook, AverageAndRangeWithToleranceNamesAndWarning) {
  Json m = meta("MSA/Цех 1:07");
  m["date"] = "2024-06-02";
  Json req = {{"meta", m},
              {"paramName", "Диаметр"},
              {"unit", "мм"},
              {"instrument", "Микрометр № 7"},
              {"instrumentVerifiedUntil", "1.6.2024"},
              {"operatorNames", {"Контролёр 1", ""}},
              {"method", "ARM"},
              {"data", study(10, 3, 3, 0)},
              {"usl", 11.5},
              {"lsl", 9.5}};
  auto r = post(kGRR, req);
  expectWorkbook(r, "attachment; filename=\"grr.xlsx\"; filename*=UTF-8''GRR_MSA_%D0%A6%D0%B5%D1%85_1_07.xlsx");
  EXPECT_EQ(readBack(r.raw, "grr_arm", studied(req)), "");
}

TEST_F(GRRWorkbook, AnovaAndRangeWithoutTolerance) {
  Json anova = {{"method", "ANOVA"}, {"data", study(5, 2, 2, 0.03)}};
  auto r = post(kGRR, anova);
  expectWorkbook(r, "attachment; filename=\"grr.xlsx\"; filename*=UTF-8''GRR_GRR.xlsx");
  EXPECT_EQ(readBack(r.raw, "grr_anova", studied(anova)), "");

  Json range = {{"method", "RANGE"},
                {"paramName", "Толщина стенки"},
                {"a", {1.0, 1.1, 1.2, 1.3, 1.4}},
                {"b", {1.01, 1.12, 1.19, 1.33, 1.4}}};
  r = post(kGRR, range);
  expectWorkbook(
      r,
      "attachment; filename=\"grr.xlsx\"; "
      "filename*=UTF-8''GRR_%D0%A2%D0%BE%D0%BB%D1%89%D0%B8%D0%BD%D0%B0_%D1%81%D1%82%D0%B5%D0%BD%D0%BA%D0%B8.xlsx");
  EXPECT_EQ(readBack(r.raw, "grr_range", studied(range)), "");
}

TEST_F(GRRWorkbook, RefusedRequests) {
  auto r = call(kGRR, "GET", "");
  EXPECT_EQ(r.status, 405);
  EXPECT_EQ(r.headers.get("Allow"), "POST");
  struct Case {
    Json body;
    int status;
    std::string error;
  } cases[] = {
      {{{"method", "arm"}}, 400, "method: ARM, ANOVA или RANGE"},
      {{{"method", "ARM"}, {"data", study(5, 2, 2, 0)}, {"usl", 11}},
       422,
       "допуск задаётся парой USL+LSL либо не задаётся вовсе"},
      {{{"method", "RANGE"}, {"a", {1, 2}}, {"b", {1}}}, 422, ""},
      {{{"method", "ARM"}, {"data", Json::array()}}, 422, ""},
      {{{"method", "ARM"}, {"data", "x"}}, 400, "неверный JSON: поле \"data\""},
  };
  for (const Case& c : cases) {
    auto reply = post(kGRR, c.body);
    EXPECT_EQ(reply.status, c.status) << c.body.dump();
    ASSERT_TRUE(reply.body.is_object()) << reply.raw;
    EXPECT_EQ(reply.body["error"].get<std::string>().rfind(c.error, 0), 0u) << reply.raw;
  }
}

// The journal's summary as the store answers it, and what it was asked.
struct FakeJournal {
  store::ProtocolSummaryReport report;
  std::string from, to, kind;
  bool fail = false;

  api::SummaryAPI api() {
    return api::SummaryAPI([this](const std::string& f, const std::string& t,
                                  const std::string& k) -> util::Result<store::ProtocolSummaryReport> {
      from = f, to = t, kind = k;
      if (fail) return util::Error("сводка за период: database is locked");
      store::ProtocolSummaryReport out = report;
      out.From = f, out.To = t;
      return out;
    });
  }
};

Reply postSummary(const api::SummaryAPI& s, const Json& body, const std::string& method = "POST") {
  return call([&](http::ResponseWriter& w, http::Request& r) { s.handle(w, r); }, method, body.dump());
}

using SummaryWorkbook = EndpointTest;

TEST_F(SummaryWorkbook, EmptyJournalAndThreeProducts) {
  FakeJournal journal;
  auto r = postSummary(journal.api(), {{"meta", {{"operator", "Инженер 1"}, {"date", "2024-06-01"}}}});
  expectWorkbook(r,
                 "attachment; filename=\"summary.xlsx\"; filename*=UTF-8''%D0%A1%D0%B2%D0%BE%D0%B4%D0%BA%D0%B0.xlsx");
  EXPECT_EQ(readBack(r.raw, "summary_empty"), "");

  journal.report.Total = 9;
  journal.report.ByStatus = {1, 1, 0, 1};
  journal.report.ByKind = {3, 6};
  journal.report.GRR = {2, 3, 1};
  journal.report.Voided = 2;
  journal.report.ByProduct = {{"Вал", 4, 1}, {"", 3, 0}, {"Шестерня", 2, 0}};
  Json invented = {{"from", "2024-05-01"}, {"to", "2024-05-31"}, {"total", 1000}, {"voided", 77}};
  r = postSummary(journal.api(), {{"meta", {{"workshop", "Цех 2"}}}, {"kind", " msa "}, {"summary", invented}});
  expectWorkbook(r,
                 "attachment; filename=\"summary.xlsx\"; "
                 "filename*=UTF-8''%D0%A1%D0%B2%D0%BE%D0%B4%D0%BA%D0%B0_2024-05-01_2024-05-31.xlsx");
  EXPECT_EQ(journal.from, "2024-05-01");
  EXPECT_EQ(journal.to, "2024-05-31");
  EXPECT_EQ(journal.kind, " msa ");
  EXPECT_EQ(readBack(r.raw, "summary_three"), "");
}

TEST_F(SummaryWorkbook, RefusedRequestsAndJournalFailure) {
  FakeJournal journal;
  auto r = postSummary(journal.api(), Json::object(), "GET");
  EXPECT_EQ(r.status, 405);
  EXPECT_EQ(r.headers.get("Allow"), "POST");
  r = postSummary(journal.api(), {{"summary", {{"from", 5}}}});
  EXPECT_EQ(r.status, 400);
  journal.fail = true;
  r = postSummary(journal.api(), Json::object());
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, Json({{"error", "сводка не рассчитана: сводка за период: database is locked"}}));
}

}  // namespace
