// The journal endpoints through the whole handler: drafts across two
// clients, process events, saving protocols, the journal list, voiding and
// access levels.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "util/clock.h"

namespace {

using api_test::AppFixture;
using api_test::Json;
using api_test::Reply;

class JournalAPI : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    admin = SessionFor(AddUser("Админов", "admin").ID);
    controller = SessionFor(AddUser("Иванов", "controller").ID);
    tablet = SessionFor(AddUser("Петров", "controller").ID);
    Exec(
        "INSERT INTO products (name) VALUES ('Вал');"
        "INSERT INTO operations (product_id, name, workshop) VALUES (1, 'Токарная', 'Ц1');"
        "INSERT INTO characteristics (operation_id, name) VALUES (1, 'Диаметр');");
  }

  Reply Save(const Json& body) { return Post("/api/protocols", body, controller); }
  // The member the journal stamps into a stored object snapshot: the
  // audit chain's head that the answer names.
  static std::string AnchorMember(const Reply& saved) {
    return R"("auditAnchor":)" + saved.Body["auditAnchor"].dump() + ",";
  }
  std::string Stored(int64_t id) {
    auto p = db->GetProtocol(id);
    EXPECT_TRUE(p.ok());
    return p.ok() ? p->Snapshot : "";
  }

  std::string admin, controller, tablet;
};

TEST_F(JournalAPI, DraftAcrossTwoClientsIsClosedByItsProtocol) {
  auto a = Post("/api/sessions", {{"characteristicId", 1}}, controller);
  auto b = Post("/api/sessions", {{"characteristicId", 1}, {"userId", nullptr}}, tablet);
  ASSERT_EQ(a.Status, 201) << a.Raw;
  ASSERT_EQ(b.Status, 201) << b.Raw;
  const int64_t id = a.Body["id"];
  EXPECT_EQ(b.Body["id"], id);
  EXPECT_EQ(a.Body["status"], "draft");

  const std::string path = "/api/sessions/" + std::to_string(id);
  EXPECT_EQ(Put(path, {{"cells", {"12.5", "", "12.7"}}, {"batchNo", "П-7"}}, tablet).Status, 204);
  auto draft = Get("/api/sessions/draft?characteristicId=1", controller);
  ASSERT_EQ(draft.Status, 200);
  EXPECT_EQ(draft.Body["cells"], Json({"12.5", "", "12.7"}));
  EXPECT_EQ(draft.Body["batchNo"], "П-7");
  EXPECT_EQ(Put(path, {{"cells", nullptr}, {"batchNo", ""}}, controller).Status, 204);
  EXPECT_EQ(Get("/api/sessions/draft?characteristicId=1", controller).Body["cells"], Json::array());

  auto saved = Save({{"sessionId", id}, {"paramName", "Диаметр"}, {"snapshot", {{"chartType", "XMR"}}}});
  ASSERT_EQ(saved.Status, 201) << saved.Raw;
  EXPECT_FALSE(saved.Body.contains("warning"));
  EXPECT_EQ(Get("/api/sessions/draft?characteristicId=1", controller).Status, 404);
  EXPECT_EQ(Put(path, {{"cells", {"1"}}}, controller).Status, 404);
  auto next = Post("/api/sessions", {{"characteristicId", 1}}, controller);
  EXPECT_NE(next.Body["id"], id);

  // A second protocol naming the closed session is saved without a warning.
  auto again = Save({{"sessionId", id}, {"paramName", "Диаметр"}, {"snapshot", Json::object()}});
  EXPECT_EQ(again.Status, 201);
  EXPECT_FALSE(again.Body.contains("warning"));
}

TEST_F(JournalAPI, DraftRefusals) {
  const struct {
    std::string Method, Target;
    Json Body;
    int Status;
    std::string Error;
  } cases[] = {
      {"GET", "/api/sessions/draft", nullptr, 400, "нужен параметр characteristicId"},
      {"GET", "/api/sessions/draft?characteristicId=0", nullptr, 400, "нужен параметр characteristicId"},
      {"GET", "/api/sessions/draft?characteristicId=1", nullptr, 404, "запись не найдена"},
      {"POST", "/api/sessions", {{"characteristicId", 0}}, 422, "нужен characteristicId"},
      {"PUT", "/api/sessions/x", Json::object(), 400, "неверный id"},
      {"PUT", "/api/sessions/77", Json::object(), 404, "запись не найдена"},
  };
  for (const auto& c : cases) {
    auto reply = Send({c.Method, c.Target, c.Body.is_null() ? "" : c.Body.dump(), controller, {}});
    EXPECT_EQ(reply.Status, c.Status) << c.Method << " " << c.Target;
    EXPECT_EQ(reply.error(), c.Error) << c.Method << " " << c.Target;
  }
}

TEST_F(JournalAPI, EventsOnADraft) {
  const int64_t session = Post("/api/sessions", {{"characteristicId", 1}}, controller).Body["id"];
  const struct {
    Json Body;
    int Status;
    std::string Error;
  } cases[] = {
      {{{"sessionId", session}, {"pointIndex", 0}, {"eventType", " Подналадка "}}, 201, ""},
      {{{"sessionId", session}, {"pointIndex", 999}, {"eventType", "Смена инструмента"}, {"id", 55}}, 201, ""},
      {{{"sessionId", session}, {"pointIndex", -1}, {"eventType", "x"}}, 400, "pointIndex: 0…999"},
      {{{"sessionId", session}, {"pointIndex", 1000}, {"eventType", "x"}}, 400, "pointIndex: 0…999"},
      {{{"sessionId", session}, {"eventType", "  "}}, 400, "нужны sessionId и eventType"},
      {{{"pointIndex", 1}, {"eventType", "x"}}, 400, "нужны sessionId и eventType"},
      {{{"sessionId", 404}, {"eventType", "x"}}, 404, "запись не найдена"},
  };
  for (const auto& c : cases) {
    auto reply = Post("/api/events", c.Body, controller);
    EXPECT_EQ(reply.Status, c.Status) << c.Body.dump() << " " << reply.Raw;
    EXPECT_EQ(reply.error(), c.Error) << c.Body.dump();
  }
  auto list = Get("/api/events?sessionId=" + std::to_string(session), controller);
  ASSERT_EQ(list.Status, 200);
  ASSERT_EQ(list.Body.size(), 2u);
  EXPECT_EQ(list.Body[0]["eventType"], "Подналадка");
  EXPECT_NE(list.Body[1]["id"], 55);
  EXPECT_EQ(Get("/api/events", controller).error(), "нужен sessionId");

  auto records = Audit("event");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records.back().Details, "Подналадка (точка 0, сессия " + std::to_string(session) + ")");
  EXPECT_EQ(records.back().Actor, "Иванов");

  ASSERT_TRUE(db->CompleteSession(session).ok());
  auto late = Post("/api/events", {{"sessionId", session}, {"eventType", "x"}}, controller);
  EXPECT_EQ(late.Status, 409);
  EXPECT_NE(late.error().find("сессия завершена — событие добавить нельзя"), std::string::npos);

  const int64_t first = list.Body[0]["id"];
  auto removed = Del("/api/events/" + std::to_string(first), controller);
  EXPECT_EQ(removed.Status, 200);
  EXPECT_EQ(removed.Raw, "{\"ok\":true}\n");
  EXPECT_EQ(Del("/api/events/" + std::to_string(first), controller).Status, 404);
  EXPECT_EQ(Del("/api/events/abc", controller).error(), "некорректный id");
  EXPECT_EQ(Audit("event").front().Action, "delete");
}

TEST_F(JournalAPI, SavingProtocols) {
  const std::string month = util::UtcNow().substr(0, 4) + "-" + util::UtcNow().substr(5, 2);
  // Drawn numbers by kind; the number and the audit anchor stamped; members sorted.
  auto grr = Save({{"paramName", "Диаметр"}, {"workshop", "Ц1"}, {"snapshot", {{"chartType", "grr"}}}});
  ASSERT_EQ(grr.Status, 201) << grr.Raw;
  const std::string msaNo = grr.Body["protocolNo"];
  EXPECT_EQ(msaNo, "MSA-Ц1-" + month + "-001");
  EXPECT_EQ(grr.Body["auditAnchor"]["record"], 1);
  EXPECT_EQ(Stored(grr.Body["id"]),
            "{" + AnchorMember(grr) + R"("chartType":"grr","meta":{"protocolNo":")" + msaNo + R"("}})");

  const std::string body =
      R"({"paramName":"Диаметр","kind":" spc ","snapshot":{ "z" : [1, 2.50], "meta": {"b": 1.0, "a": {"d": 2, "c": 1e2}},)"
      R"( "chartType":"XMR"}})";
  auto spc = Send({"POST", "/api/protocols", body, controller, {}});
  ASSERT_EQ(spc.Status, 201) << spc.Raw;
  const std::string spcNo = spc.Body["protocolNo"];
  EXPECT_EQ(spcNo, "SPC--" + month + "-001");
  EXPECT_EQ(Stored(spc.Body["id"]), "{" + AnchorMember(spc) +
                                        R"("chartType":"XMR","meta":{"a":{"c":100,"d":2},"b":1,)" +
                                        R"("protocolNo":")" + spcNo + R"("},"z":[1,2.50]})");

  // An object whose meta is not one keeps it and gets only the anchor.
  auto odd = Send(
      {"POST", "/api/protocols", R"({"paramName":"P","snapshot":{"meta":"x", "chartType":"GRR"}})", controller, {}});
  ASSERT_EQ(odd.Status, 201) << odd.Raw;
  EXPECT_EQ(Stored(odd.Body["id"]), "{" + AnchorMember(odd) + R"("chartType":"GRR","meta":"x"})");
  // Other shapes are stored byte for byte; the answer gives the value itself.
  const std::string shapes[] = {"[1,  2]", R"("текст")", "42"};
  for (const std::string& shape : shapes) {
    auto r = Send(
        {"POST", "/api/protocols", R"({"paramName":"P","kind":"MSA","snapshot":)" + shape + "}", controller, {}});
    ASSERT_EQ(r.Status, 201) << shape << r.Raw;
    EXPECT_EQ(Stored(r.Body["id"]), shape);
    auto read = Get("/api/protocols/" + std::to_string(int64_t(r.Body["id"])), controller);
    EXPECT_EQ(read.Body["snapshot"], Json::parse(shape)) << shape;
    EXPECT_EQ(read.Body["kind"], "MSA");
  }

  // A number given is kept; a taken one is refused with nothing stored.
  auto given = Save({{"paramName", "P"}, {"protocolNo", "ВХ-1"}, {"snapshot", Json::object()}});
  ASSERT_EQ(given.Status, 201);
  EXPECT_EQ(given.Body["protocolNo"], "ВХ-1");
  const size_t records = Audit("protocol").size();
  auto taken = Save({{"paramName", "P"}, {"protocolNo", "ВХ-1"}, {"snapshot", Json::object()}});
  EXPECT_EQ(taken.Status, 409);
  EXPECT_EQ(taken.error(), "протокол с таким номером уже существует: ВХ-1");
  EXPECT_EQ(Audit("protocol").size(), records);
  EXPECT_EQ(Audit("protocol").front().Details, "№ ВХ-1 · P");

  const struct {
    Json Body;
    int Status;
    std::string Error;
  } refusals[] = {
      {{{"paramName", "P"}}, 422, "нужны snapshot и paramName"},
      {{{"paramName", "P"}, {"snapshot", nullptr}}, 422, "нужны snapshot и paramName"},
      {{{"paramName", ""}, {"snapshot", Json::object()}}, 422, "нужны snapshot и paramName"},
      {{{"paramName", "P"}, {"kind", "GRR"}, {"snapshot", Json::object()}},
       422,
       "вид протокола должен быть SPC или MSA, получено \"GRR\""},
      {{{"paramName", "P"}, {"status", 5}, {"snapshot", Json::object()}}, 400, ""},
  };
  for (const auto& c : refusals) {
    auto reply = Save(c.Body);
    EXPECT_EQ(reply.Status, c.Status) << c.Body.dump();
    if (!c.Error.empty()) {
      EXPECT_EQ(reply.error(), c.Error);
    }
  }
  EXPECT_EQ(Save({{"paramName", "  "}, {"snapshot", Json::array()}}).Status, 201);  // spaces are a name
}

// Deep and large snapshots within the body's limits are stored and read
// back whole.
TEST_F(JournalAPI, DeepAndLargeSnapshots) {
  const std::string deep = std::string(60, '[') + "1" + std::string(60, ']');
  auto a = Send({"POST", "/api/protocols", R"({"paramName":"P","snapshot":)" + deep + "}", controller, {}});
  ASSERT_EQ(a.Status, 201) << a.Raw;
  EXPECT_EQ(Stored(a.Body["id"]), deep);

  const size_t count = 3'500'000;  // [0,0,…,0]: about 7 MiB
  std::string values = "[";
  for (size_t i = 0; i < count; ++i) values += i ? ",0" : "0";
  values += "]";
  const std::string big = R"({"values":)" + values + R"(,"meta":{"n":[[1,2],{"b":true,"a":null}]}})";
  auto b = Send(
      {"POST", "/api/protocols", R"({"paramName":"P","protocolNo":"BIG","snapshot":)" + big + "}", controller, {}});
  ASSERT_EQ(b.Status, 201) << b.Raw.substr(0, 200);
  const std::string kept = Stored(b.Body["id"]);
  const std::string anchor = AnchorMember(b);
  EXPECT_EQ(kept.substr(0, 1 + anchor.size() + 52),
            "{" + anchor + R"("meta":{"n":[[1,2],{"a":null,"b":true}],"protocolNo")");
  EXPECT_EQ(kept.size(), big.size() + anchor.size() + std::string(R"(,"protocolNo":"BIG")").size());
  auto read = Get("/api/protocols/" + std::to_string(int64_t(b.Body["id"])), controller);
  ASSERT_EQ(read.Status, 200);
  EXPECT_EQ(read.Body["snapshot"]["values"].size(), count);
}

TEST_F(JournalAPI, ListFiltersAndSummary) {
  Exec(
      "INSERT INTO protocols (protocol_no, snapshot_json, created_at, kind, param_name, status) VALUES"
      " ('A', '{}', '2024-05-01T00:00:00Z', 'SPC', 'Диаметр', 'critical'),"
      " ('B', '{}', '2024-05-31T23:59:59Z', 'MSA', 'Длина', 'grr-acceptable'),"
      " ('C', '{}', '2024-06-01T00:00:00Z', 'SPC', 'Диаметр', 'excellent')");
  auto numbers = [this](const std::string& query) {
    auto r = Get("/api/protocols" + query, controller);
    EXPECT_EQ(r.Status, 200) << query << r.Raw;
    std::string out;
    for (const auto& p : r.Body) out += p["protocolNo"].get<std::string>();
    return out;
  };
  EXPECT_EQ(numbers(""), "CBA");
  EXPECT_EQ(numbers("?kind=spc"), "CA");
  EXPECT_EQ(numbers("?kind=%20MSA%20"), "B");
  EXPECT_EQ(numbers("?from=2024-05-01&to=2024-05-31"), "BA");
  EXPECT_EQ(numbers("?query=%D0%94%D0%98%D0%90%D0%9C%D0%95%D0%A2%D0%A0"), "CA");  // ДИАМЕТР
  auto bad = Get("/api/protocols?kind=grr", controller);
  EXPECT_EQ(bad.Status, 400);
  EXPECT_EQ(bad.error(), "вид протокола должен быть SPC или MSA, получено \"grr\"");
  EXPECT_EQ(Get("/api/protocols/summary?kind=x", controller).Status, 400);

  auto summary = Get("/api/protocols/summary?from=2024-05-01&to=2024-05-31", controller);
  ASSERT_EQ(summary.Status, 200);
  EXPECT_EQ(summary.Raw,
            R"({"from":"2024-05-01","to":"2024-05-31","total":2,)"
            R"("byStatus":{"excellent":0,"acceptable":0,"warning":0,"critical":1},"byKind":{"SPC":1,"MSA":1},)"
            R"("grr":{"acceptable":1,"conditional":0,"unacceptable":0},)"
            R"("byProduct":[{"partName":"","total":2,"critical":1}],"voided":0})"
            "\n");
}

TEST_F(JournalAPI, VoidingIsForAdministratorsWithAReason) {
  const int64_t id = Save({{"paramName", "P"}, {"protocolNo", "N-1"}, {"snapshot", Json::object()}}).Body["id"];
  const std::string base = "/api/protocols/" + std::to_string(id);
  EXPECT_EQ(Post(base + "/void", {{"reason", "ошибка ввода"}}, controller).Status, 403);
  EXPECT_EQ(Post(base + "/unvoid", Json::object(), controller).Status, 403);

  const struct {
    std::string Target;
    std::string Reason;
    int Status;
    std::string Error;
  } cases[] = {
      {base + "/void", "брак", 422, "нужна причина аннулирования (не менее 5 символов)"},
      {base + "/void", "  брак  ", 422, "нужна причина аннулирования (не менее 5 символов)"},
      {"/api/protocols/x/void", "ошибка", 400, "неверный id"},
      {"/api/protocols/99/void", "ошибка", 404, "запись не найдена"},
      {base + "/void", " брак! ", 204, ""},
  };
  for (const auto& c : cases) {
    auto reply = Post(c.Target, {{"reason", c.Reason}}, admin);
    EXPECT_EQ(reply.Status, c.Status) << c.Target << " " << c.Reason;
    EXPECT_EQ(reply.error(), c.Error) << c.Reason;
  }
  auto p = Get(base, controller);
  EXPECT_EQ(p.Body["voidedBy"], "Админов");
  EXPECT_EQ(p.Body["voidReason"], "брак!");
  EXPECT_EQ(Audit("protocol").front().Details, "аннулирован протокол № N-1: брак!");

  EXPECT_EQ(Post(base + "/unvoid", Json::object(), admin).Status, 204);
  EXPECT_EQ(Get(base, controller).Body["voidedAt"], "");
  EXPECT_EQ(Audit("protocol").front().Details, "снята пометка аннулирования с протокола № N-1");
  EXPECT_EQ(Post("/api/protocols/99/unvoid", Json::object(), admin).Status, 404);
  EXPECT_EQ(Get("/api/protocols/99", controller).Status, 404);
}

}  // namespace
