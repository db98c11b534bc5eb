// The AQDEF import endpoints: preview, application, the refusal of a
// preview the catalogue has moved away from, and the limits.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app_fixture.h"

namespace {

using api_test::AppFixture;
using api_test::Json;
using api_test::Reply;

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KVARTA_AQDEF_DATA) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A multipart form with the operation and the files.
std::string Form(int64_t operationID, const std::vector<std::pair<std::string, std::string>>& files) {
  std::string body = "--XyZ\r\nContent-Disposition: form-data; name=\"operationId\"\r\n\r\n" +
                     std::to_string(operationID) + "\r\n";
  for (const auto& [name, bytes] : files)
    body += "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
            "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n";
  return body + "--XyZ--\r\n";
}

class AqdefAPI : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    AddUser("Админов", "admin");  // past the first-run period, roles count
    engineer = SessionFor(AddUser("Инженеров", "engineer").ID);
    auto p = db->CreateProduct({0, "Втулка", "ВТ-101.02", true});
    ASSERT_TRUE(p.ok());
    auto o = db->CreateOperation({0, p->ID, "Токарная", "Цех 1", true});
    ASSERT_TRUE(o.ok());
    operation = o->ID;
    // The first characteristic is known by its number, with another USL and
    // a draft of one value followed by blank cells.
    store::Characteristic d;
    d.OperationID = operation;
    d.Name = "Диаметр";
    d.Unit = "мм";
    d.Nominal = 1.5;
    d.LSL = 1.0;
    d.USL = 2.5;
    d.DataKind = "variable";
    d.SubgroupSize = 1;
    d.Active = true;
    d.Distribution = "normal";
    d.Number = "1";
    auto c = db->CreateCharacteristic(d);
    ASSERT_TRUE(c.ok());
    diameter = c->ID;
    auto s = db->CreateSession(diameter, std::nullopt);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(db->UpdateDraft(s->ID, {"1,40", "", ""}, "").ok());
  }
  Reply Preview(const std::string& body, const std::string& cookie) {
    return Send(
        {"POST", "/api/import/aqdef/preview", body, cookie, {{"Content-Type", "multipart/form-data; boundary=XyZ"}}});
  }
  Reply Apply(const std::string& id) { return Post("/api/import/aqdef/apply", Json{{"previewId", id}}, engineer); }
  size_t Characteristics() {
    auto list = db->ListCharacteristics(operation);
    EXPECT_TRUE(list.ok());
    return list.ok() ? list->size() : 0;
  }

  std::string engineer;
  int64_t operation = 0, diameter = 0;
};

TEST_F(AqdefAPI, PreviewChangesNothingAndApplyAppendsToDrafts) {
  Reply preview = Preview(Form(operation, {{"three.dfq", Fixture("three.dfq")}}), engineer);
  ASSERT_EQ(preview.Status, 200) << preview.Raw;
  const Json& p = preview.Body;
  EXPECT_EQ(p["encoding"], "UTF-8");
  EXPECT_EQ(p["part"]["number"], "ВТ-101.02");
  EXPECT_EQ(p["product"]["name"], "Втулка");
  const Json& items = p["characteristics"];
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]["status"], "changed");
  EXPECT_EQ(items[0]["characteristicId"], diameter);
  EXPECT_EQ(items[0]["changes"], "USL: 2.5 → 2; знаков после запятой: — → 2");
  EXPECT_EQ(items[0]["passport"]["decimals"], 2);  // K2022/1
  EXPECT_TRUE(items[1]["passport"]["decimals"].is_null());
  EXPECT_EQ(items[0]["values"].size(), 2u);
  EXPECT_EQ(items[0]["values"][0]["operator"], "Иванов");
  EXPECT_EQ(items[0]["excluded"][0]["value"], "1,48");
  EXPECT_EQ(items[0]["draftCells"], 1);
  EXPECT_EQ(items[0]["batchNo"], "П-18");
  EXPECT_EQ(items[1]["status"], "new");
  EXPECT_EQ(items[1]["skipped"], 1);
  EXPECT_EQ(items[2]["passport"]["lsl"], 3.0);  // nominal 4,5 with the allowance −1,5
  EXPECT_EQ(p["notKept"],
            "Даты, операторы и средства измерения из файла показаны для сверки и не сохраняются: черновик хранит "
            "только значения и номер партии.");
  EXPECT_EQ(Characteristics(), 1u);

  Reply applied = Apply(p["previewId"]);
  ASSERT_EQ(applied.Status, 200) << applied.Raw;
  EXPECT_EQ(applied.Body, (Json{{"created", 2}, {"updated", 1}, {"unchanged", 0}, {"values", 7}}));
  auto list = db->ListCharacteristics(operation);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 3u);
  auto draft = db->DraftByCharacteristic(diameter);
  ASSERT_TRUE(draft.ok());
  EXPECT_EQ(draft->Cells, (std::vector<std::string>{"1,40", "1,52", "1,50"}));
  EXPECT_EQ(draft->BatchNo, "П-18");
  auto changed = db->GetCharacteristic(diameter);
  ASSERT_TRUE(changed.ok());
  EXPECT_EQ(changed->USL, 2.0);
  EXPECT_EQ(changed->Decimals, 2);
  for (const store::Characteristic& c : *list) {
    if (c.Name != "Высота") continue;
    EXPECT_EQ(c.Number, "3");
    auto d = db->DraftByCharacteristic(c.ID);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d->Cells, (std::vector<std::string>{"4,49", "4,51", "4,46"}));
  }
  std::vector<std::string> records;
  for (const auto& e : Audit()) records.push_back(e.Action + " " + e.Entity);
  EXPECT_EQ(records, (std::vector<std::string>{"update operation", "create characteristic", "create characteristic",
                                               "update characteristic"}));

  // A preview is applied once.
  EXPECT_EQ(Apply(p["previewId"]).Status, 404);
  // A second import of the same file finds every characteristic unchanged.
  Reply again = Preview(Form(operation, {{"three.dfq", Fixture("three.dfq")}}), engineer);
  ASSERT_EQ(again.Status, 200);
  for (const Json& item : again.Body["characteristics"]) EXPECT_EQ(item["status"], "unchanged");
}

TEST_F(AqdefAPI, DecimalsThePassportCannotTakeAreLeftOutWithANote) {
  const std::string file = "K1001 ВТ-101.02\nK0100 2\nK2001/1 1\nK2022/1 9\nK2001/2 2\nK2002/2 Длина\nK2022/2 -1\n";
  Reply preview = Preview(Form(operation, {{"a.dfq", file}}), engineer);
  ASSERT_EQ(preview.Status, 200) << preview.Raw;
  const Json& items = preview.Body["characteristics"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["status"], "unchanged");
  EXPECT_TRUE(items[0]["passport"]["decimals"].is_null());
  EXPECT_TRUE(items[1]["passport"]["decimals"].is_null());
  EXPECT_EQ(preview.Body["notes"],
            (Json{"Характеристика «Диаметр»: число знаков после запятой (K2022) 9 вне 0…6 — в паспорт не перенесено.",
                  "Характеристика «Длина»: число знаков после запятой (K2022) -1 вне 0…6 — в паспорт не перенесено."}));
}

TEST_F(AqdefAPI, CatalogueChangedSincePreviewIsRefusedAndNothingChanges) {
  Reply preview = Preview(Form(operation, {{"three.dfd", Fixture("three.dfd")}, {"three.dfx", Fixture("three.dfx")}}),
                          engineer);
  ASSERT_EQ(preview.Status, 200) << preview.Raw;
  auto c = db->GetCharacteristic(diameter);
  ASSERT_TRUE(c.ok());
  c->Name = "Диаметр наружный";
  ASSERT_TRUE(db->UpdateCharacteristic(*c).ok());

  Reply refused = Apply(preview.Body["previewId"]);
  EXPECT_EQ(refused.Status, 409);
  EXPECT_EQ(refused.error(), "справочник изменился после просмотра — просмотрите файл заново");
  EXPECT_EQ(Characteristics(), 1u);
  auto draft = db->DraftByCharacteristic(diameter);
  ASSERT_TRUE(draft.ok());
  EXPECT_EQ(draft->Cells, (std::vector<std::string>{"1,40", "", ""}));
}

// A characteristic whose limits are fixed keeps its chart: a file that would
// make it attributive stops the import whole, naming it.
TEST_F(AqdefAPI, AFixedCharacteristicKeepsItsChart) {
  store::Baseline b;
  b.CharacteristicID = diameter;
  b.CreatedBy = "Инженеров";
  b.Reason = "процесс стабилен";
  b.Points = 25;
  b.ChartType = "XMR";
  b.SubgroupSize = 1;
  b.CL = 1.5;
  b.Sigma = 0.1;
  ASSERT_TRUE(db->CreateBaseline(b).ok());
  Reply preview = Preview(Form(operation, {{"a.dfq", "K1001 ВТ-101.02\nK0100 1\nK2001/1 1\nK2004/1 1\n0,5\n"}}),
                          engineer);
  ASSERT_EQ(preview.Status, 200) << preview.Raw;
  Reply refused = Apply(preview.Body["previewId"]);
  EXPECT_EQ(refused.Status, 409);
  EXPECT_EQ(refused.error(),
            "характеристика «Диаметр»: границы характеристики зафиксированы — чтобы изменить тип карты или объём "
            "подгруппы, сначала снимите фиксацию");
  auto c = db->GetCharacteristic(diameter);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->DataKind, "variable");
  auto draft = db->DraftByCharacteristic(diameter);
  ASSERT_TRUE(draft.ok());
  EXPECT_EQ(draft->Cells, (std::vector<std::string>{"1,40", "", ""}));
}

TEST_F(AqdefAPI, RefusalsNameTheCause) {
  const struct {
    const char* What;
    std::string Body;
    std::vector<std::pair<std::string, std::string>> Headers;
    int Status;
    std::string Error;
  } cases[] = {
      {"announced over 32 MiB",
       Form(operation, {{"a.dfq", "K2001/1 1\n"}}),
       {{"Content-Length", std::to_string(40 * 1024 * 1024)}},
       413,
       "файл больше 32 МБ — импорт отклонён"},
      {"damaged file",
       Form(operation, {{"a.dfq", "K2001/1 1\nK0001/1 x\n"}}),
       {},
       422,
       "a.dfq, строка 2, поле K0001/1: не число: \"x\""},
      {"wrong kind of file",
       Form(operation, {{"a.csv", "1;2"}}),
       {},
       422,
       "ожидается один файл .dfq или пара .dfd и .dfx"},
      {"another part",
       Form(operation, {{"a.dfq", "K1001 ДР-1\nK2001/1 1\n"}}),
       {},
       422,
       "в файле нет детали с номером «ВТ-101.02» (чертёж № изделия «Втулка»); в файле: «ДР-1»"},
      {"no such operation", Form(999, {{"a.dfq", "K2001/1 1\n"}}), {}, 404, "операция не найдена"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    auto headers = c.Headers;
    headers.emplace_back("Content-Type", "multipart/form-data; boundary=XyZ");
    Reply r = Send({"POST", "/api/import/aqdef/preview", c.Body, engineer, headers});
    EXPECT_EQ(r.Status, c.Status) << r.Raw;
    EXPECT_EQ(r.error(), c.Error);
  }
  EXPECT_EQ(Characteristics(), 1u);
  EXPECT_TRUE(Audit("characteristic").empty());
}

TEST_F(AqdefAPI, InspectorsMayNotImport) {
  const std::string inspector = SessionFor(AddUser("Контролёров", "controller").ID);
  EXPECT_EQ(Preview(Form(operation, {{"three.dfq", Fixture("three.dfq")}}), inspector).Status, 403);
  EXPECT_EQ(Post("/api/import/aqdef/apply", Json{{"previewId", "x"}}, inspector).Status, 403);
}

}  // namespace
