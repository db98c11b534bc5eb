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
    AddUser("Администратор", "admin");  // ends the bootstrap period: access levels apply
    engineer = SessionFor(AddUser("Петрова", "engineer").ID);
    controller = SessionFor(AddUser("Сидоров", "controller").ID);
    const int64_t product = Post("/api/products", {{"name", "Вал"}}, engineer).Body["id"];
    const int64_t operation =
        Post("/api/operations", {{"productId", product}, {"name", "Токарная"}}, engineer).Body["id"];
    xmr = Characteristic(operation, "Диаметр", {{"subgroupSize", 1}});
    pChart = Characteristic(operation, "Риски", {{"dataKind", "attribute"}, {"subgroupSize", 50}});
  }

  int64_t Characteristic(int64_t operation, const std::string& name, const Json& extra) {
    Json body = {{"operationId", operation}, {"name", name}, {"usl", 10.6}, {"lsl", 9.4}};
    body.update(extra);
    Reply r = Post("/api/characteristics", body, engineer);
    EXPECT_EQ(r.Status, 201) << r.Raw;
    return r.Body["id"];
  }

  std::string Path(int64_t characteristicID) const {
    return "/api/characteristics/" + std::to_string(characteristicID) + "/baselines";
  }

  Reply Fix(const Json& body, const std::string& cookie = "") {
    return Post(Path(xmr), body, cookie.empty() ? engineer : cookie);
  }
  static Json XmrBody(const Json& extra = Json::object()) {
    Json body = {{"chartType", "XMR"}, {"values", kStable}, {"reason", kReason}};
    body.update(extra);
    return body;
  }
  int64_t BaselineCount() { return db->ListBaselines(xmr)->size(); }

  std::string engineer, controller;
  int64_t xmr = 0, pChart = 0;
};

TEST_F(Baselines, EngineersFixAndRetireWithAuditedReasonsControllersOnlyRead) {
  EXPECT_EQ(Fix(XmrBody(), controller).Status, 403);
  Reply created = Fix(XmrBody({{"excluded", {{{"index", 3}, {"reason", "удар по детали"}}}}, {"source", "П-12"}}));
  ASSERT_EQ(created.Status, 201) << created.Raw;
  const Json& b = created.Body;
  EXPECT_EQ(api_test::Json(b["chartType"]), "XMR");
  EXPECT_EQ(b["points"], 7);
  EXPECT_EQ(b["createdBy"], "Петрова");
  EXPECT_EQ(b["source"], "П-12");
  EXPECT_EQ(b["excluded"], Json::parse(R"([{"index":3,"reason":"удар по детали"}])"));
  EXPECT_TRUE(b["sigma"].is_number());
  EXPECT_TRUE(b["retiredAt"].is_null());

  Reply list = Get(Path(xmr), controller);
  ASSERT_EQ(list.Status, 200);
  ASSERT_EQ(list.Body.size(), 1u);
  EXPECT_EQ(list.Body[0], b);

  const std::string retirePath = "/api/baselines/" + std::to_string(b["id"].get<int64_t>()) + "/retire";
  EXPECT_EQ(Post(retirePath, {{"reason", "смена инструмента"}}, controller).Status, 403);
  Reply retired = Post(retirePath, {{"reason", "смена инструмента"}}, engineer);
  ASSERT_EQ(retired.Status, 200) << retired.Raw;
  EXPECT_EQ(retired.Body["retireReason"], "смена инструмента");
  EXPECT_EQ(retired.Body["retiredBy"], "Петрова");

  const auto records = Audit("baseline");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Action, "create");
  EXPECT_EQ(records[1].Actor, "Петрова");
  EXPECT_EQ(records[1].Details,
            "зафиксированы границы характеристики «Диаметр»: карта XMR, точек 7; исключены: точка 4 — "
            "удар по детали; причина: " +
                kReason);
  EXPECT_EQ(records[1].Reason, kReason);
  EXPECT_EQ(records[0].Action, "update");
  EXPECT_EQ(records[0].Reason, "смена инструмента");
  EXPECT_EQ(records[0].Details, "снята фиксация границ (база № " + std::to_string(b["id"].get<int64_t>()) +
                                    "); причина: смена инструмента");
}

TEST_F(Baselines, BadInputIsRefusedAndNothingStored) {
  struct Case {
    Json Body;
    int Status;
    std::string Error;
  } cases[] = {
      {XmrBody({{"reason", " abcd "}}), 422, "укажите причину фиксации границ — не менее 5 символов"},
      {XmrBody({{"values", {1.0}}}), 422,
       "база границ: без исключённых точек их осталось меньше 2 (на карте X-MR нужен и хотя бы один скользящий "
       "размах между соседними неисключёнными точками)"},
      {XmrBody({{"excluded", {{{"index", 8}, {"reason", "вне ряда"}}}}}), 422,
       "база границ: номер исключённой точки вне ряда: 8 (точек в ряду: 8)"},
      {XmrBody({{"excluded", {{{"index", 1}, {"reason", "а"}}, {{"index", 1}, {"reason", "б"}}}}}), 422,
       "база границ: точка исключена дважды: 1"},
      {XmrBody({{"excluded", {{{"index", 1}, {"reason", " "}}}}}), 422,
       "точка 2 исключена без причины — укажите причину исключения"},
      {XmrBody({{"chartType", "XR"}, {"subgroups", {{1, 2}, {3, 4}}}}), 422,
       "границы фиксируются для карты характеристики (XMR), а в запросе карта XR"},
      {XmrBody({{"baselineId", 1}}), 400, "неверный JSON: неизвестное поле \"baselineId\""},
  };
  for (const Case& c : cases) {
    Reply r = Fix(c.Body);
    EXPECT_EQ(r.Status, c.Status) << c.Body.dump();
    EXPECT_EQ(r.error(), c.Error) << c.Body.dump();
  }
  EXPECT_EQ(Post("/api/characteristics/999/baselines", XmrBody(), engineer).Status, 404);
  EXPECT_EQ(BaselineCount(), 0);
  EXPECT_TRUE(Audit("baseline").empty());

  ASSERT_EQ(Fix(XmrBody()).Status, 201);
  Reply second = Fix(XmrBody());
  EXPECT_EQ(second.Status, 409);
  EXPECT_EQ(second.error(), "у характеристики уже есть действующая база границ — сначала снимите фиксацию");
  EXPECT_EQ(Post("/api/baselines/1/retire", {{"reason", "abc"}}, engineer).error(),
            "укажите причину снятия фиксации — не менее 5 символов");
  ASSERT_EQ(Post("/api/baselines/1/retire", {{"reason", "смена инструмента"}}, engineer).Status, 200);
  Reply again = Post("/api/baselines/1/retire", {{"reason", "смена инструмента"}}, engineer);
  EXPECT_EQ(again.Status, 409);
  EXPECT_EQ(again.error(), "эта база границ уже снята");
  EXPECT_EQ(Post("/api/baselines/99/retire", {{"reason", "смена инструмента"}}, engineer).Status, 404);
}

TEST_F(Baselines, AnActiveBaselineKeepsTheChartTypeAndSubgroupSize) {
  ASSERT_EQ(Fix(XmrBody()).Status, 201);
  Json passport = Get("/api/characteristics/" + std::to_string(xmr), engineer).Body;
  passport["name"] = "Диаметр посадочный";
  EXPECT_EQ(Put("/api/characteristics/" + std::to_string(xmr), passport, engineer).Status, 200);
  for (const Json& change : {Json{{"subgroupSize", 5}}, Json{{"chartType", "XR"}}}) {
    Json changed = passport;
    changed.update(change);
    Reply r = Put("/api/characteristics/" + std::to_string(xmr), changed, engineer);
    EXPECT_EQ(r.Status, 409) << change.dump();
    EXPECT_EQ(r.error(),
              "границы характеристики зафиксированы — чтобы изменить тип карты или объём подгруппы, сначала снимите "
              "фиксацию");
  }
}

TEST_F(Baselines, PhaseTwoJudgesThePointsAgainstTheBaseline) {
  Reply created = Fix(XmrBody());
  ASSERT_EQ(created.Status, 201);
  const int64_t id = created.Body["id"];

  Reply phaseI = Post("/api/compute", {{"chartType", "XMR"}, {"values", kShifted}}, controller);
  ASSERT_EQ(phaseI.Status, 200);
  EXPECT_EQ(phaseI.Body["phase"], "I");
  EXPECT_TRUE(phaseI.Body["baseline"].is_null());
  EXPECT_EQ(phaseI.Body["outOfLimitsX"], Json::array());

  Reply phaseII = Post("/api/compute", {{"chartType", "XMR"}, {"values", kShifted}, {"baselineId", id}}, controller);
  ASSERT_EQ(phaseII.Status, 200) << phaseII.Raw;
  EXPECT_EQ(phaseII.Body["phase"], "II");
  EXPECT_EQ(phaseII.Body["baseline"], created.Body);
  EXPECT_EQ(phaseII.Body["uclX"], created.Body["ucl"]);
  EXPECT_EQ(phaseII.Body["xBar"], created.Body["cl"]);
  EXPECT_EQ(phaseII.Body["outOfLimitsX"], Json({1, 3, 5}));
  EXPECT_EQ(phaseII.Body["ruleHitsX"][0]["rule"], "G2");
  EXPECT_EQ(phaseII.Body["sigmaHat"], phaseI.Body["sigmaHat"]);  // capability from the data shown

  Reply detect = Post("/api/detect", {{"values", kShifted}, {"baselineId", id}}, controller);
  ASSERT_EQ(detect.Status, 200) << detect.Raw;
  EXPECT_EQ(detect.Body["target"], created.Body["cl"]);
  EXPECT_EQ(detect.Body["sigmaHat"], created.Body["sigma"]);
  EXPECT_EQ(detect.Body["phase"], "II");
}

TEST_F(Baselines, PhaseTwoRefusesBaselinesThatDoNotFit) {
  const int64_t id = Fix(XmrBody()).Body["id"];
  Json p = {{"chartType", "P"}, {"counts", {1, 2, 3}}, {"sampleSizes", {50, 50, 50}}, {"reason", kReason}};
  const int64_t pID = Post(Path(pChart), p, engineer).Body["id"];
  ASSERT_GT(pID, 0);
  struct Case {
    Json Body;
    int Status;
    std::string Error;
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
    Reply r = Post("/api/compute", c.Body, engineer);
    EXPECT_EQ(r.Status, c.Status) << c.Body.dump();
    EXPECT_EQ(r.error(), c.Error) << c.Body.dump();
  }
  // A p chart of varying sizes against the fixed p̄.
  Reply pII = Post("/api/compute",
                   {{"chartType", "P"}, {"counts", {1, 9}}, {"sampleSizes", {40, 80}}, {"baselineId", pID}}, engineer);
  ASSERT_EQ(pII.Status, 200) << pII.Raw;
  EXPECT_EQ(pII.Body["attribute"]["cl"], 0.04);
  EXPECT_EQ(pII.Body["phase"], "II");

  ASSERT_EQ(
      Post("/api/baselines/" + std::to_string(id) + "/retire", {{"reason", "смена инструмента"}}, engineer).Status,
      200);
  Reply retired = Post("/api/compute", {{"chartType", "XMR"}, {"values", kShifted}, {"baselineId", id}}, engineer);
  EXPECT_EQ(retired.Status, 409);
  EXPECT_EQ(retired.error().rfind("база границ № " + std::to_string(id) + " снята ", 0), 0u) << retired.error();
  EXPECT_EQ(Post("/api/detect", {{"values", kShifted}, {"baselineId", id}}, engineer).Status, 409);

  // The workbook of a Phase II protocol is exported again after the baseline was retired.
  Reply book = Post("/api/report/xlsx", {{"chartType", "XMR"}, {"values", kShifted}, {"baselineId", id}}, engineer);
  EXPECT_EQ(book.Status, 200) << book.Raw;
  Reply unknown = Post("/api/report/xlsx", {{"chartType", "XMR"}, {"values", kShifted}, {"baselineId", 99}}, engineer);
  EXPECT_EQ(unknown.Status, 404);
}

}  // namespace
