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

using api_test::Call;
using api_test::EndpointTest;
using api_test::Json;
using api_test::Post;
using api_test::Reply;
using report_test::Png;
using report_test::ReadBack;

const http::Handler kXLSX = api::XLSXHandler;
const http::Handler kGRR = api::GRRXLSXHandler;
const http::Handler kCompute = api::ComputeHandler;
constexpr const char* kSpreadsheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

void ExpectWorkbook(const Reply& r, const std::string& disposition) {
  ASSERT_EQ(r.Status, 200) << r.Raw.substr(0, 300);
  EXPECT_EQ(r.HeaderFields.Get("Content-Type"), kSpreadsheet);
  EXPECT_EQ(r.HeaderFields.Get("Content-Disposition"), disposition);
  EXPECT_EQ(r.HeaderFields.Get("Content-Length"), std::to_string(r.Raw.size()));
}

Json Subgroups(int count, int size, double centre, double spread) {
  Json out = Json::array();
  for (int i = 0; i < count; ++i) {
    Json g = Json::array();
    for (int j = 0; j < size; ++j) g.push_back(centre + spread * std::sin(i * 7.0 + j * 3.0));
    out.push_back(g);
  }
  return out;
}

Json Meta(const std::string& no) {
  return {{"protocolNo", no},  {"date", "31.05.2024"}, {"operator", "Контролёр 1"}, {"workshop", "Цех 1"},
          {"partName", "Вал"}, {"drawingNo", "ВЛ-01"}, {"batchNo", "П-7"}};
}

Json Events(int n) {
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
Json Computed(const Json& req) {
  Json body = {{"chartType", req["chartType"]}};
  for (const char* k : {"values", "subgroups", "counts", "sampleSizes", "sampleSize", "tolerances", "distribution"})
    if (req.contains(k)) body[k] = req[k];
  return Post(kCompute, body).Body;
}

using SPCWorkbook = EndpointTest;

TEST_F(SPCWorkbook, FullProtocolVoidedWithWarningEventsAndPictures) {
  Json req = {{"meta", Meta("SPC-Цех 1-2024-05-001")},
              {"paramName", "Диаметр"},
              {"unit", "мм"},
              {"chartType", "XR"},
              {"subgroups", Subgroups(25, 5, 10, 0.1)},
              {"tolerances", {{"nominal", 10}, {"usl", 10.5}, {"lsl", 9.5}}},
              {"chartPng", "data:image/png;base64," + util::Base64Encode(Png(860, 400))},
              {"histPng", util::Base64Encode(Png(600, 400))},
              {"events", Events(7)},
              {"instrument", "Микрометр № 123"},
              {"instrumentVerifiedUntil", "2024-05-30"},
              {"snapshotOnly", {{"ignored", true}}}};
  req["meta"]["voidedAt"] = "2024-06-01 10:00";
  req["meta"]["voidedBy"] = "admin";
  auto r = Post(kXLSX, req);
  ExpectWorkbook(r,
                 "attachment; filename=\"protocol.xlsx\"; "
                 "filename*=UTF-8''SPC_SPC-%D0%A6%D0%B5%D1%85_1-2024-05-001.xlsx");
  EXPECT_EQ(ReadBack(r.Raw, "spc_full", Computed(req)), "");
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
  auto r = Post(kXLSX, req);
  ExpectWorkbook(r,
                 "attachment; filename=\"protocol.xlsx\"; "
                 "filename*=UTF-8''SPC_%D0%94%D0%BB%D0%B8%D0%BD%D0%B0_%D0%B4%D0%B5%D1%82%D0%B0%D0%BB%D0%B8.xlsx");
  Json facts = Computed({{"chartType", "XMR"}, {"values", values}, {"tolerances", req["tolerances"]}});
  EXPECT_EQ(ReadBack(r.Raw, "spc_plain", facts), "");
}

TEST_F(SPCWorkbook, FiguresFollowTheCharacteristicsDecimals) {
  Json values = Json::array();
  for (int i = 0; i < 20; ++i) values.push_back(10 + 0.01 * (i % 5) - 0.02);
  Json req = {{"meta", Meta("SPC-7")},
              {"unit", "мм"},
              {"chartType", "XMR"},
              {"values", values},
              {"tolerances", {{"nominal", 10}, {"usl", 10.05}, {"lsl", 9.95}}},
              {"decimals", 2}};
  auto r = Post(kXLSX, req);
  ASSERT_EQ(r.Status, 200) << r.Raw;
  const Json formats = {{"D12", "0.00"},  {"F12", "0.00"},    {"B36", "0.000"},
                        {"F37", "0.000"}, {"values", "0.00"}, {"header", "Значение, мм"}};
  EXPECT_EQ(ReadBack(r.Raw, "spc_decimals", formats), "");
  // Whole figures: no decimal point; levels keep their 3. Finer ones: levels one more.
  const std::vector<std::pair<int, Json>> more = {
      {0, {{"D12", "0"}, {"F12", "0"}, {"B36", "0.000"}, {"F37", "0.000"}, {"values", "0"}}},
      {4, {{"D12", "0.0000"}, {"F12", "0.0000"}, {"B36", "0.00000"}, {"F37", "0.00000"}, {"values", "0.0000"}}},
  };
  for (auto [decimals, want] : more) {
    req["decimals"] = decimals;
    want["header"] = "Значение, мм";
    EXPECT_EQ(ReadBack(Post(kXLSX, req).Raw, "spc_decimals", want), "") << decimals;
  }
}

TEST_F(SPCWorkbook, BrokenPicturesZeroSpreadAndNoTolerance) {
  Json req = {{"meta", {{"protocolNo", "   "}}},
              {"chartType", "XS"},
              {"subgroups", Json::array({{5, 5, 5, 5, 5, 5}, {5, 5, 5, 5, 5, 5}, {5, 5, 5, 5, 5, 5}})},
              {"chartPng", util::Base64Encode("GIF89a\x01\x00\x01\x00 not a png")},
              {"histPng", "data:image/png;base64"}};
  auto r = Post(kXLSX, req);
  ExpectWorkbook(r, "attachment; filename=\"protocol.xlsx\"; filename*=UTF-8''SPC_.xlsx");
  EXPECT_EQ(ReadBack(r.Raw, "spc_broken"), "");
}

TEST_F(SPCWorkbook, OneSidedToleranceJudgedOnTheCharacteristicsModel) {
  // A lognormal runout (median 0,01) with only "не более 0,05": the workbook
  // fits the model the passport names, as /api/compute does, and shows the
  // missing side, the nominal and Cp/Cpk/Pp as "—" and the model's line.
  Json values = Json::array();
  for (int i = 1; i <= 25; ++i) values.push_back(0.01 * std::exp(0.6 * std::sin(i * 2.3)));
  Json req = {{"meta", Meta("SPC-Цех 1-2024-05-002")},
              {"paramName", "Радиальное биение"},
              {"unit", "мм"},
              {"chartType", "XMR"},
              {"values", values},
              {"tolerances", {{"nominal", nullptr}, {"usl", 0.05}, {"lsl", nullptr}}},
              {"distribution", "lognormal"}};
  auto r = Post(kXLSX, req);
  ExpectWorkbook(r,
                 "attachment; filename=\"protocol.xlsx\"; "
                 "filename*=UTF-8''SPC_SPC-%D0%A6%D0%B5%D1%85_1-2024-05-002.xlsx");
  const Json facts = Computed(req);
  ASSERT_TRUE(facts.contains("capabilityModel")) << facts.dump().substr(0, 300);
  EXPECT_EQ(ReadBack(r.Raw, "spc_model", facts), "");

  // A model the values cannot take is refused as the chart endpoint refuses it.
  req["values"][0] = -1;
  EXPECT_EQ(Post(kXLSX, req).Status, 422);
}

TEST_F(SPCWorkbook, HostileInputGivesAnAnswerOrAReadableWorkbook) {
  const std::string real = Png(40, 20);
  std::string truncated = real.substr(0, real.size() - 5);
  std::string hugeHeader = real;
  hugeHeader[16] = '\x7f';  // width about 2^31
  std::string noise = "\x89PNG\r\n\x1a\n";
  for (int i = 0; i < 4000; ++i) noise += static_cast<char>((i * 131 + 7) % 256);
  const std::string hostileText = std::string(40000, 'x') + "<&>\"\x01\x1f";
  Json big = Json::array();
  for (int i = 0; i < 1000000; ++i) big.push_back(i % 7);
  struct Case {
    std::string Name;
    Json Body;
  } cases[] = {
      {"truncated png", {{"values", {1, 2, 3}}, {"chartPng", util::Base64Encode(truncated)}}},
      {"huge png header", {{"values", {1, 2, 3}}, {"chartPng", util::Base64Encode(hugeHeader)}}},
      {"png noise", {{"values", {1, 2, 3}}, {"chartPng", util::Base64Encode(noise)}, {"histPng", "%%%"}}},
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
    auto r = Post(kXLSX, c.Body);
    ASSERT_EQ(r.Status, 200) << c.Name << ": " << r.Raw.substr(0, 300);
    EXPECT_EQ(ReadBack(r.Raw, "opens"), "") << c.Name;
  }
  // A text longer than a cell holds is cut, never left out: the banner of a
  // voided protocol with a long reason is still there.
  auto voided = Post(kXLSX,
                     {{"values", {1, 2, 3}}, {"meta", {{"voidedAt", "2024-05-31"}, {"voidReason", hostileText}}}});
  ASSERT_EQ(voided.Status, 200) << voided.Raw.substr(0, 300);
  EXPECT_EQ(ReadBack(voided.Raw, "opens"), "");
  const Json tooLong[] = {
      {{"values", {1, 2, 3}}, {"paramName", hostileText}},
      {{"values", {1, 2, 3}}, {"events", Json::array({Json{{"eventType", hostileText}, {"pointIndex", 0}}})}},
  };
  for (const Json& body : tooLong) {
    auto r = Post(kXLSX, body);
    ASSERT_EQ(r.Status, 200) << r.Raw.substr(0, 300);
    EXPECT_EQ(ReadBack(r.Raw, "opens"), "");
  }
  // The pictures that could not be placed say why in their cell.
  auto r = Post(kXLSX, {{"values", {1, 2, 3}}, {"chartPng", util::Base64Encode(hugeHeader)}});
  EXPECT_EQ(ReadBack(r.Raw, "cell", {{"A16", "(график не встроен: изображение слишком велико)"}}), "");
  r = Post(kXLSX, {{"values", {1, 2, 3}}, {"chartPng", util::Base64Encode(truncated)}});
  EXPECT_EQ(ReadBack(r.Raw, "cell", {{"A16", "(график не встроен: изображение не в формате PNG)"}}), "");
}

TEST_F(SPCWorkbook, PicturesKeepTheirWidthWhateverResolutionTheyDeclare) {
  // 192 dpi (7559 pixels per metre), as a picture drawn at pixel ratio 2 may say.
  auto r = Post(kXLSX, {{"values", {1, 2, 3}},
                        {"chartPng", util::Base64Encode(Png(860, 400, 7559))},
                        {"histPng", util::Base64Encode(Png(600, 400, 2835))}});
  EXPECT_EQ(ReadBack(r.Raw, "pictures", {{"pictures", {{0, 15, 4, 4, 430, 200}, {7, 15, 4, 4, 300, 200}}}}), "");
}

TEST_F(SPCWorkbook, BuildsRunSideBySide) {
  // Requests from the window and the network run at once; each build has
  // its own workbook and folder.
  const Json req = {{"chartType", "XR"},
                    {"subgroups", Subgroups(25, 5, 10, 0.1)},
                    {"chartPng", util::Base64Encode(Png(200, 100))},
                    {"events", Events(2)}};
  // Every build's private folder is gone once it has answered.
  store::testing::TempDir tmp;
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string saved = oldTmp != nullptr ? oldTmp : "";
  setenv("TMPDIR", tmp.Path().c_str(), 1);
  std::vector<std::string> books(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < books.size(); ++i)
    threads.emplace_back([&, i] {
      auto r = Post(kXLSX, req);
      if (r.Status == 200) books[i] = r.Raw;
    });
  for (auto& t : threads) t.join();
  if (oldTmp != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
  for (const std::string& b : books) {
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(ReadBack(b, "opens"), "");
  }
}

TEST_F(SPCWorkbook, RefusedRequests) {
  for (const char* method : {"GET", "PUT"}) {
    auto r = Call(kXLSX, method, "");
    EXPECT_EQ(r.Status, 405);
    EXPECT_EQ(r.Raw, "{\"error\":\"поддерживается только POST\"}\n");
    EXPECT_FALSE(r.HeaderFields.Has("Allow"));
  }
  struct Case {
    std::string Body;
    int Status;
    std::string Error;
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
    auto r = Call(kXLSX, "POST", c.Body);
    EXPECT_EQ(r.Status, c.Status) << c.Body;
    EXPECT_EQ(r.HeaderFields.Get("Content-Type"), "application/json; charset=utf-8");
    ASSERT_TRUE(r.Body.is_object()) << r.Raw;
    EXPECT_EQ(r.Body["error"].get<std::string>().rfind(c.Error, 0), 0u) << r.Raw;
  }
  // <, > and & of a message are escaped in the report envelope.
  auto r = Call(kXLSX, "POST", "<&>");
  EXPECT_NE(r.Raw.find("\\u003c"), std::string::npos) << r.Raw;
  EXPECT_EQ(r.Raw.find('<'), std::string::npos) << r.Raw;
}

using AttributeWorkbook = EndpointTest;

TEST_F(AttributeWorkbook, VaryingLimitsConstantLimitsAndLowCounts) {
  Json npCounts = Json::array();
  for (int i = 0; i < 25; ++i) npCounts.push_back(1 + i % 4);
  struct Case {
    std::string Check;
    Json Body;
  } cases[] = {
      {"p_vary",
       {{"meta", Meta("SPC-1")},
        {"paramName", "Трещины"},
        {"chartType", "P"},
        {"counts", {2, 3, 5}},
        {"sampleSizes", {50, 50, 80}},
        {"chartPng", util::Base64Encode(Png(900, 500))},
        {"instrument", "Лупа № 2"},
        {"instrumentVerifiedUntil", "2020-01-01"},
        {"events", Events(3)}}},
      {"np_const", {{"chartType", "NP"}, {"counts", npCounts}, {"sampleSize", 50}}},
      {"c_low", {{"chartType", "C"}, {"counts", {1, 2, 0, 3, 1}}}},
      {"u_chart", {{"chartType", "U"}, {"counts", {6, 6}}, {"sampleSizes", {50, 50}}}},
  };
  for (const Case& c : cases) {
    auto r = Post(kXLSX, c.Body);
    ASSERT_EQ(r.Status, 200) << c.Check << ": " << r.Raw.substr(0, 300);
    EXPECT_EQ(ReadBack(r.Raw, c.Check, Computed(c.Body)), "") << c.Check;
  }
}

// A crossed study [part][operator][trial] whose every cell has the same
// range, so that no range goes over UCL_R.
Json Study(int parts, int operators, int trials, double interaction) {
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
Json Studied(const Json& req) {
  Json body = Json::object();
  for (const char* k : {"method", "data", "a", "b", "usl", "lsl", "operatorNames"})
    if (req.contains(k)) body[k] = req[k];
  return Post(api::MSAHandler, body).Body;
}

using GRRWorkbook = EndpointTest;

TEST_F(GRRWorkbook, AverageAndRangeWithToleranceNamesAndWarning) {
  Json m = Meta("MSA/Цех 1:07");
  m["date"] = "2024-06-02";
  Json req = {{"meta", m},
              {"paramName", "Диаметр"},
              {"unit", "мм"},
              {"instrument", "Микрометр № 7"},
              {"instrumentVerifiedUntil", "1.6.2024"},
              {"operatorNames", {"Контролёр 1", ""}},
              {"method", "ARM"},
              {"data", Study(10, 3, 3, 0)},
              {"usl", 11.5},
              {"lsl", 9.5}};
  auto r = Post(kGRR, req);
  ExpectWorkbook(r, "attachment; filename=\"grr.xlsx\"; filename*=UTF-8''GRR_MSA_%D0%A6%D0%B5%D1%85_1_07.xlsx");
  EXPECT_EQ(ReadBack(r.Raw, "grr_arm", Studied(req)), "");
}

TEST_F(GRRWorkbook, AnovaAndRangeWithoutTolerance) {
  Json anova = {{"method", "ANOVA"}, {"data", Study(5, 2, 2, 0.03)}};
  auto r = Post(kGRR, anova);
  ExpectWorkbook(r, "attachment; filename=\"grr.xlsx\"; filename*=UTF-8''GRR_GRR.xlsx");
  EXPECT_EQ(ReadBack(r.Raw, "grr_anova", Studied(anova)), "");

  Json range = {{"method", "RANGE"},
                {"paramName", "Толщина стенки"},
                {"a", {1.0, 1.1, 1.2, 1.3, 1.4}},
                {"b", {1.01, 1.12, 1.19, 1.33, 1.4}}};
  r = Post(kGRR, range);
  ExpectWorkbook(
      r,
      "attachment; filename=\"grr.xlsx\"; "
      "filename*=UTF-8''GRR_%D0%A2%D0%BE%D0%BB%D1%89%D0%B8%D0%BD%D0%B0_%D1%81%D1%82%D0%B5%D0%BD%D0%BA%D0%B8.xlsx");
  EXPECT_EQ(ReadBack(r.Raw, "grr_range", Studied(range)), "");
}

// A stored protocol's audit anchor is printed under the signatures of each
// protocol workbook; a malformed one is refused like any other member.
TEST_F(GRRWorkbook, AuditAnchorLineOnEveryProtocolWorkbook) {
  const Json anchor = {{"record", 42}, {"hash16", "0123456789abcdef"}};
  const std::string line = "Журнал аудита: запись № 42 · отпечаток 0123456789abcdef";
  Json spc = {{"meta", {{"protocolNo", "S-1"}, {"auditAnchor", anchor}}},
              {"chartType", "XMR"},
              {"values", {10.1, 10.2, 10.0, 10.3, 10.1, 10.2}}};
  auto r = Post(kXLSX, spc);
  ASSERT_EQ(r.Status, 200) << r.Raw.substr(0, 300);
  EXPECT_EQ(ReadBack(r.Raw, "cell", {{"A55", line}}), "");
  Json attribute = {{"meta", {{"auditAnchor", anchor}}}, {"chartType", "C"}, {"counts", {3, 4, 2, 5, 3, 4}}};
  r = Post(kXLSX, attribute);
  ASSERT_EQ(r.Status, 200) << r.Raw.substr(0, 300);
  EXPECT_EQ(ReadBack(r.Raw, "cell", {{"A48", line}}), "");
  Json grr = {{"meta", {{"auditAnchor", anchor}}},
              {"method", "RANGE"},
              {"a", {1.0, 1.1, 1.2, 1.3, 1.4}},
              {"b", {1.01, 1.12, 1.19, 1.33, 1.4}}};
  r = Post(kGRR, grr);
  ASSERT_EQ(r.Status, 200) << r.Raw.substr(0, 300);
  EXPECT_EQ(ReadBack(r.Raw, "texts", {line}), "");

  spc["meta"]["auditAnchor"] = {{"record", "42"}, {"hash16", "0123456789abcdef"}};
  EXPECT_EQ(Post(kXLSX, spc).Status, 400);
}

TEST_F(GRRWorkbook, RefusedRequests) {
  auto r = Call(kGRR, "GET", "");
  EXPECT_EQ(r.Status, 405);
  EXPECT_EQ(r.HeaderFields.Get("Allow"), "POST");
  struct Case {
    Json Body;
    int Status;
    std::string Error;
  } cases[] = {
      {{{"method", "arm"}}, 400, "method: ARM, ANOVA или RANGE"},
      {{{"method", "ARM"}, {"data", Study(5, 2, 2, 0)}, {"usl", 11}},
       422,
       "допуск задаётся парой USL+LSL либо не задаётся вовсе"},
      {{{"method", "RANGE"}, {"a", {1, 2}}, {"b", {1}}}, 422, ""},
      {{{"method", "ARM"}, {"data", Json::array()}}, 422, ""},
      {{{"method", "ARM"}, {"data", "x"}}, 400, "неверный JSON: поле \"data\""},
  };
  for (const Case& c : cases) {
    auto reply = Post(kGRR, c.Body);
    EXPECT_EQ(reply.Status, c.Status) << c.Body.dump();
    ASSERT_TRUE(reply.Body.is_object()) << reply.Raw;
    EXPECT_EQ(reply.Body["error"].get<std::string>().rfind(c.Error, 0), 0u) << reply.Raw;
  }
}

// The journal's summary as the store answers it, and what it was asked.
struct FakeJournal {
  store::ProtocolSummaryReport Report;
  std::string From, To, Kind;
  bool Fail = false;

  api::SummaryAPI Api() {
    return api::SummaryAPI([this](const std::string& f, const std::string& t,
                                  const std::string& k) -> util::Result<store::ProtocolSummaryReport> {
      From = f, To = t, Kind = k;
      if (Fail) return util::Error("сводка за период: database is locked");
      store::ProtocolSummaryReport out = Report;
      out.From = f, out.To = t;
      return out;
    });
  }
};

Reply PostSummary(const api::SummaryAPI& s, const Json& body, const std::string& method = "POST") {
  return Call([&](http::ResponseWriter& w, http::Request& r) { s.Handle(w, r); }, method, body.dump());
}

using SummaryWorkbook = EndpointTest;

TEST_F(SummaryWorkbook, EmptyJournalAndThreeProducts) {
  FakeJournal journal;
  auto r = PostSummary(journal.Api(), {{"meta", {{"operator", "Инженер 1"}, {"date", "2024-06-01"}}}});
  ExpectWorkbook(r,
                 "attachment; filename=\"summary.xlsx\"; filename*=UTF-8''%D0%A1%D0%B2%D0%BE%D0%B4%D0%BA%D0%B0.xlsx");
  EXPECT_EQ(ReadBack(r.Raw, "summary_empty"), "");

  journal.Report.Total = 9;
  journal.Report.ByStatus = {1, 1, 0, 1};
  journal.Report.ByKind = {5, 6};  // two SPC protocols without a tolerance, so without a grade
  journal.Report.GRR = {2, 3, 1};
  journal.Report.Voided = 2;
  journal.Report.ByProduct = {{"Вал", 4, 1}, {"", 3, 0}, {"Шестерня", 2, 0}};
  Json invented = {{"from", "2024-05-01"}, {"to", "2024-05-31"}, {"total", 1000}, {"voided", 77}};
  r = PostSummary(journal.Api(), {{"meta", {{"workshop", "Цех 2"}}}, {"kind", " msa "}, {"summary", invented}});
  ExpectWorkbook(r,
                 "attachment; filename=\"summary.xlsx\"; "
                 "filename*=UTF-8''%D0%A1%D0%B2%D0%BE%D0%B4%D0%BA%D0%B0_2024-05-01_2024-05-31.xlsx");
  EXPECT_EQ(journal.From, "2024-05-01");
  EXPECT_EQ(journal.To, "2024-05-31");
  EXPECT_EQ(journal.Kind, " msa ");
  EXPECT_EQ(ReadBack(r.Raw, "summary_three"), "");
  EXPECT_EQ(ReadBack(r.Raw, "cell", {{"A16", "БЕЗ ДОПУСКА"}, {"B16", 2}, {"C16", "—"}}), "");
}

TEST_F(SummaryWorkbook, RefusedRequestsAndJournalFailure) {
  FakeJournal journal;
  auto r = PostSummary(journal.Api(), Json::object(), "GET");
  EXPECT_EQ(r.Status, 405);
  EXPECT_EQ(r.HeaderFields.Get("Allow"), "POST");
  r = PostSummary(journal.Api(), {{"summary", {{"from", 5}}}});
  EXPECT_EQ(r.Status, 400);
  journal.Fail = true;
  r = PostSummary(journal.Api(), Json::object());
  EXPECT_EQ(r.Status, 500);
  EXPECT_EQ(r.Body, Json({{"error", "сводка не рассчитана: сводка за период: database is locked"}}));
}

}  // namespace
