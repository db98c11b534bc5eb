// Fixed control limits over the API: fixing, listing and retiring baselines
// with their access levels, audit records and refusals, and Phase II on the
// chart endpoints and the workbook.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"

namespace {

using api_test::AppFixture;
using api_test::Json;
using api_test::Reply;

// x̄ 10, MR̄ 0.2: UCL 10.532.
const Json kStable = {9.9, 10.1, 9.9, 10.1, 9.9, 10.1, 9.9, 10.1};
const Json kShifted = {10.4, 10.6, 10.4, 10.6, 10.4, 10.6, 10.4};
const std::string kReason = "процесс стабилен после наладки";

class Baselines : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    addUser("Администратор", "admin");  // ends the bootstrap period: access levels apply
    engineer = sessionFor(addUser("Петрова", "engineer").ID);
    controller = sessionFor(addUser("Сидоров", "controller").ID);
    const int64_t product = post("/api/products", {{"name", "Вал"}}, engineer).body["id"];
    const int64_t operation =
        post("/api/operations", {{"productId", product}, {"name", "Токарная"}}, engineer).body["id"];
    xmr = characteristic(operation, "Диаметр", {{"subgroupSize", 1}});
    pChart = characteristic(operation, "Риски", {{"dataKind", "attribute"}, {"subgroupSize", 50}});
  }

  int64_t characteristic(int64_t operation, const std::string& name, const Json& extra) {
    Json body = {{"operationId", operation}, {"name", name}, {"usl", 10.6}, {"lsl", 9.4}};
    body.update(extra);
    Reply r = post("/api/characteristics", body, engineer);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.body["id"];
  }

  std::string path(int64_t characteristicID) const {
    return "/api/characteristics/" + std::to_string(characteristicID) + "/baselines";
  }

  Reply fix(const Json& body, const std::string& cookie = "") {
    return post(path(xmr), body, cookie.empty() ? engineer : cookie);
  }
  static Json xmrBody(const Json& extra = Json::object()) {
    Json body = {{"chartType", "XMR"}, {"values", kStable}, {"reason", kReason}};
    body.update(extra);
    return body;
  }
  int64_t baselines() { return db->ListBaselines(xmr)->size(); }

  std::string engineer, controller;
  int64_t xmr = 0, pChart = 0;
};

TEST_F(Baselines, EngineersFixAndRetireWithAuditedReasonsControllersOnlyRead) {
  EXPECT_EQ(fix(xmrBody(), controller).status, 403);
  Reply created = fix(xmrBody({{"excluded", {{{"index", 3}, {"reason", "удар по детали"}}}}, {"source", "П-12"}}));
  ASSERT_EQ(created.status, 201) << created.raw;
  const Json& b = created.body;
  EXPECT_EQ(api_test::Json(b["chartType"]), "XMR");
  EXPECT_EQ(b["points"], 7);
  EXPECT_EQ(b["createdBy"], "Петрова");
  EXPECT_EQ(b["source"], "П-12");
  EXPECT_EQ(b["excluded"], Json::parse(R"([{"index":3,"reason":"удар по детали"}])"));
  EXPECT_TRUE(b["sigma"].is_number());
  EXPECT_TRUE(b["retiredAt"].is_null());

  Reply list = get(path(xmr), controller);
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ(list.body.size(), 1u);
  EXPECT_EQ(list.body[0], b);

  const std::string retirePath = "/api/baselines/" + std::to_string(b["id"].get<int64_t>()) + "/retire";
  EXPECT_EQ(post(retirePath, {{"reason", "смена инструмента"}}, controller).status, 403);
  Reply retired = post(retirePath, {{"reason", "смена инструмента"}}, engineer);
  ASSERT_EQ(retired.status, 200) << retired.raw;
  EXPECT_EQ(retired.body["retireReason"], "смена инструмента");
  EXPECT_EQ(retired.body["retiredBy"], "Петрова");

  const auto records = audit("baseline");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Action, "create");
  EXPECT_EQ(records[1].Actor, "Петрова");
  EXPECT_EQ(records[1].Details,
            "зафиксированы границы характеристики «Диаметр»: карта XMR, точек 7; исключены: точка 4 — "
            "удар по детали; причина: " +
                kReason);
  EXPECT_EQ(records[0].Action, "update");
  EXPECT_EQ(records[0].Details, "снята фиксация границ (база № " + std::to_string(b["id"].get<int64_t>()) +
                                    "); причина: смена инструмента");
}

TEST_F(Baselines, BadInputIsRefusedAndNothingStored) {
  struct Case {
    Json body;
    int status;
    std::string error;
  } cases[] = {
      {xmrBody({{"reason", " abcd "}}), 422, "укажите причину фиксации границ — не менее 5 символов"},
      {xmrBody({{"values", {1.0}}}), 422,
       "база границ: без исключённых точек их осталось меньше 2 (на карте X-MR нужен и хотя бы один скользящий "
       "размах между соседними неисключёнными точками)"},
      {xmrBody({{"excluded", {{{"index", 8}, {"reason", "вне ряда"}}}}}), 422,
       "база границ: номер исключённой точки вне ряда: 8 (точек в ряду: 8)"},
      {xmrBody({{"excluded", {{{"index", 1}, {"reason", "а"}}, {{"index", 1}, {"reason", "б"}}}}}), 422,
       "база границ: точка исключена дважды: 1"},
      {xmrBody({{"excluded", {{{"index", 1}, {"reason", " "}}}}}), 422,
       "точка 2 исключена без причины — укажите причину исключения"},
      {xmrBody({{"chartType", "XR"}, {"subgroups", {{1, 2}, {3, 4}}}}), 422,
       "границы фиксируются для карты характеристики (XMR), а в запросе карта XR"},
      {xmrBody({{"baselineId", 1}}), 400, "неверный JSON: неизвестное поле \"baselineId\""},
  };
  for (const Case& c : cases) {
    Reply r = fix(c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump();
    EXPECT_EQ(r.error(), c.error) << c.body.dump();
  }
  EXPECT_EQ(post("/api/characteristics/999/baselines", xmrBody(), engineer).status, 404);
  EXPECT_EQ(baselines(), 0);
  EXPECT_TRUE(audit("baseline").empty());

  ASSERT_EQ(fix(xmrBody()).status, 201);
  Reply second = fix(xmrBody());
  EXPECT_EQ(second.status, 409);
  EXPECT_EQ(second.error(), "у характеристики уже есть действующая база границ — сначала снимите фиксацию");
  EXPECT_EQ(post("/api/baselines/1/retire", {{"reason", "abc"}}, engineer).error(),
            "укажите причину снятия фиксации — не менее 5 символов");
  ASSERT_EQ(post("/api/baselines/1/retire", {{"reason", "смена инструмента"}}, engineer).status, 200);
  Reply again = post("/api/baselines/1/retire", {{"reason", "смена инструмента"}}, engineer);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.error(), "эта база границ уже снята");
  EXPECT_EQ(post("/api/baselines/99/retire", {{"reason", "смена инструмента"}}, engineer).status, 404);
}

TEST_F(Baselines, AnActiveBaselineKeepsTheChartTypeAndSubgroupSize) {
  ASSERT_EQ(fix(xmrBody()).status, 201);
  Json passport = get("/api/characteristics/" + std::to_string(xmr), engineer).body;
  passport["name"] = "Диаметр посадочный";
  EXPECT_EQ(put("/api/characteristics/" + std::to_string(xmr), passport, engineer).status, 200);
  for (const Json& change : {Json{{"subgroupSize", 5}}, Json{{"chartType", "XR"}}}) {
    Json changed = passport;
    changed.update(change);
    Reply r = put("/api/characteristics/" + std::to_string(xmr), changed, engineer);
    EXPECT_EQ(r.status, 409) << change.dump();
    EXPECT_EQ(r.error(),
              "границы характеристики зафиксированы — чтобы изменить тип карты или объём подгруппы, сначала снимите "
              "фиксацию");
  }
}

TEST_F(Baselines, PhaseTwoJudgesThePointsAgainstTheBaseline) {
  Reply created = fix(xmrBody());
  ASSERT_EQ(created.status, 201);
  const int64_t id = created.body["id"];

  Reply phaseI = post("/api/compute", {{"chartType", "XMR"}, {"values", kShifted}}, controller);
  ASSERT_EQ(phaseI.status, 200);
  EXPECT_EQ(phaseI.body["phase"], "I");
  EXPECT_TRUE(phaseI.body["baseline"].is_null());
  EXPECT_EQ(phaseI.body["outOfLimitsX"], Json::array());

  Reply phaseII = post("/api/compute", {{"chartType", "XMR"}, {"values", kShifted}, {"baselineId", id}}, controller);
  ASSERT_EQ(phaseII.status, 200) << phaseII.raw;
  EXPECT_EQ(phaseII.body["phase"], "II");
  EXPECT_EQ(phaseII.body["baseline"], created.body);
  EXPECT_EQ(phaseII.body["uclX"], created.body["ucl"]);
  EXPECT_EQ(phaseII.body["xBar"], created.body["cl"]);
  EXPECT_EQ(phaseII.body["outOfLimitsX"], Json({1, 3, 5}));
  EXPECT_EQ(phaseII.body["ruleHitsX"][0]["rule"], "G2");
  EXPECT_EQ(phaseII.body["sigmaHat"], phaseI.body["sigmaHat"]);  // capability from the data shown

  Reply detect = post("/api/detect", {{"values", kShifted}, {"baselineId", id}}, controller);
  ASSERT_EQ(detect.status, 200) << detect.raw;
  EXPECT_EQ(detect.body["target"], created.body["cl"]);
  EXPECT_EQ(detect.body["sigmaHat"], created.body["sigma"]);
  EXPECT_EQ(detect.body["phase"], "II");
}

TEST_F(Baselines, PhaseTwoRefusesBaselinesThatDoNotFit) {
  const int64_t id = fix(xmrBody()).body["id"];
  Json p = {{"chartType", "P"}, {"counts", {1, 2, 3}}, {"sampleSizes", {50, 50, 50}}, {"reason", kReason}};
  const int64_t pID = post(path(pChart), p, engineer).body["id"];
  ASSERT_GT(pID, 0);
  struct Case {
    Json body;
    int status;
    std::string error;
  } cases[] = {
      {{{"chartType", "XMR"}, {"values", kShifted}, {"baselineId", 99}}, 404, "база границ № 99 не найдена"},
      {{{"chartType", "XR"}, {"subgroups", {{1, 2}, {3, 4}}}, {"baselineId", id}},
       422,
       "база границ № " + std::to_string(id) + " сделана для карты XMR, а расчёт запрошен для карты XR"},
      {{{"chartType", "NP"}, {"counts", {1, 2}}, {"sampleSize", 50}, {"baselineId", pID}},
       422,
       "база границ № " + std::to_string(pID) + " сделана для карты P, а расчёт запрошен для карты NP"},
  };
  for (const Case& c : cases) {
    Reply r = post("/api/compute", c.body, engineer);
    EXPECT_EQ(r.status, c.status) << c.body.dump();
    EXPECT_EQ(r.error(), c.error) << c.body.dump();
  }
  // A p chart of varying sizes against the fixed p̄.
  Reply pII = post("/api/compute",
                   {{"chartType", "P"}, {"counts", {1, 9}}, {"sampleSizes", {40, 80}}, {"baselineId", pID}}, engineer);
  ASSERT_EQ(pII.status, 200) << pII.raw;
  EXPECT_EQ(pII.body["attribute"]["cl"], 0.04);
  EXPECT_EQ(pII.body["phase"], "II");

  ASSERT_EQ(
      post("/api/baselines/" + std::to_string(id) + "/retire", {{"reason", "смена инструмента"}}, engineer).status,
      200);
  Reply retired = post("/api/compute", {{"chartType", "XMR"}, {"values", kShifted}, {"baselineId", id}}, engineer);
  EXPECT_EQ(retired.status, 409);
  EXPECT_EQ(retired.error().rfind("база границ № " + std::to_string(id) + " снята ", 0), 0u) << retired.error();
  EXPECT_EQ(post("/api/detect", {{"values", kShifted}, {"baselineId", id}}, engineer).status, 409);

  // The workbook of a Phase II protocol is exported again after the baseline was retired.
  Reply book = post("/api/report/xlsx", {{"chartType", "XMR"}, {"values", kShifted}, {"baselineId", id}}, engineer);
  EXPECT_EQ(book.status, 200) << book.raw;
  Reply unknown = post("/api/report/xlsx", {{"chartType", "XMR"}, {"values", kShifted}, {"baselineId", 99}}, engineer);
  EXPECT_EQ(unknown.status, 404);
}

}  // namespace
