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
    admin = sessionFor(addUser("Админов", "admin").ID);
    controller = sessionFor(addUser("Иванов", "controller").ID);
    tablet = sessionFor(addUser("Петров", "controller").ID);
    exec(
        "INSERT INTO products (name) VALUES ('Вал');"
        "INSERT INTO operations (product_id, name, workshop) VALUES (1, 'Токарная', 'Ц1');"
        "INSERT INTO characteristics (operation_id, name) VALUES (1, 'Диаметр');");
  }

  Reply save(const Json& body) { return post("/api/protocols", body, controller); }
  std::string stored(int64_t id) {
    auto p = db->GetProtocol(id);
    EXPECT_TRUE(p.ok());
    return p.ok() ? p->Snapshot : "";
  }

  std::string admin, controller, tablet;
};

TEST_F(JournalAPI, DraftAcrossTwoClientsIsClosedByItsProtocol) {
  auto a = post("/api/sessions", {{"characteristicId", 1}}, controller);
  auto b = post("/api/sessions", {{"characteristicId", 1}, {"userId", nullptr}}, tablet);
  ASSERT_EQ(a.status, 201) << a.raw;
  ASSERT_EQ(b.status, 201) << b.raw;
  const int64_t id = a.body["id"];
  EXPECT_EQ(b.body["id"], id);
  EXPECT_EQ(a.body["status"], "draft");

  const std::string path = "/api/sessions/" + std::to_string(id);
  EXPECT_EQ(put(path, {{"cells", {"12.5", "", "12.7"}}, {"batchNo", "П-7"}}, tablet).status, 204);
  auto draft = get("/api/sessions/draft?characteristicId=1", controller);
  ASSERT_EQ(draft.status, 200);
  EXPECT_EQ(draft.body["cells"], Json({"12.5", "", "12.7"}));
  EXPECT_EQ(draft.body["batchNo"], "П-7");
  EXPECT_EQ(put(path, {{"cells", nullptr}, {"batchNo", ""}}, controller).status, 204);
  EXPECT_EQ(get("/api/sessions/draft?characteristicId=1", controller).body["cells"], Json::array());

  auto saved = save({{"sessionId", id}, {"paramName", "Диаметр"}, {"snapshot", {{"chartType", "XMR"}}}});
  ASSERT_EQ(saved.status, 201) << saved.raw;
  EXPECT_FALSE(saved.body.contains("warning"));
  EXPECT_EQ(get("/api/sessions/draft?characteristicId=1", controller).status, 404);
  EXPECT_EQ(put(path, {{"cells", {"1"}}}, controller).status, 404);
  auto next = post("/api/sessions", {{"characteristicId", 1}}, controller);
  EXPECT_NE(next.body["id"], id);

  // A second protocol naming the closed session is saved without a warning.
  auto again = save({{"sessionId", id}, {"paramName", "Диаметр"}, {"snapshot", Json::object()}});
  EXPECT_EQ(again.status, 201);
  EXPECT_FALSE(again.body.contains("warning"));
}

TEST_F(JournalAPI, DraftRefusals) {
  const struct {
    std::string method, target;
    Json body;
    int status;
    std::string error;
  } cases[] = {
      {"GET", "/api/sessions/draft", nullptr, 400, "нужен параметр characteristicId"},
      {"GET", "/api/sessions/draft?characteristicId=0", nullptr, 400, "нужен параметр characteristicId"},
      {"GET", "/api/sessions/draft?characteristicId=1", nullptr, 404, "запись не найдена"},
      {"POST", "/api/sessions", {{"characteristicId", 0}}, 422, "нужен characteristicId"},
      {"PUT", "/api/sessions/x", Json::object(), 400, "неверный id"},
      {"PUT", "/api/sessions/77", Json::object(), 404, "запись не найдена"},
  };
  for (const auto& c : cases) {
    auto reply = send({c.method, c.target, c.body.is_null() ? "" : c.body.dump(), controller, {}});
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.target;
    EXPECT_EQ(reply.error(), c.error) << c.method << " " << c.target;
  }
}

TEST_F(JournalAPI, EventsOnADraft) {
  const int64_t session = post("/api/sessions", {{"characteristicId", 1}}, controller).body["id"];
  const struct {
    Json body;
    int status;
    std::string error;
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
    auto reply = post("/api/events", c.body, controller);
    EXPECT_EQ(reply.status, c.status) << c.body.dump() << " " << reply.raw;
    EXPECT_EQ(reply.error(), c.error) << c.body.dump();
  }
  auto list = get("/api/events?sessionId=" + std::to_string(session), controller);
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ(list.body.size(), 2u);
  EXPECT_EQ(list.body[0]["eventType"], "Подналадка");
  EXPECT_NE(list.body[1]["id"], 55);
  EXPECT_EQ(get("/api/events", controller).error(), "нужен sessionId");

  auto records = audit("event");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records.back().Details, "Подналадка (точка 0, сессия " + std::to_string(session) + ")");
  EXPECT_EQ(records.back().Actor, "Иванов");

  ASSERT_TRUE(db->CompleteSession(session).ok());
  auto late = post("/api/events", {{"sessionId", session}, {"eventType", "x"}}, controller);
  EXPECT_EQ(late.status, 409);
  EXPECT_NE(late.error().find("сессия завершена — событие добавить нельзя"), std::string::npos);

  const int64_t first = list.body[0]["id"];
  auto removed = del("/api/events/" + std::to_string(first), controller);
  EXPECT_EQ(removed.status, 200);
  EXPECT_EQ(removed.raw, "{\"ok\":true}\n");
  EXPECT_EQ(del("/api/events/" + std::to_string(first), controller).status, 404);
  EXPECT_EQ(del("/api/events/abc", controller).error(), "некорректный id");
  EXPECT_EQ(audit("event").front().Action, "delete");
}

TEST_F(JournalAPI, SavingProtocols) {
  const std::string month = util::utcNow().substr(0, 4) + "-" + util::utcNow().substr(5, 2);
  // Drawn numbers by kind; the number stamped into meta; members sorted.
  auto grr = save({{"paramName", "Диаметр"}, {"workshop", "Ц1"}, {"snapshot", {{"chartType", "grr"}}}});
  ASSERT_EQ(grr.status, 201) << grr.raw;
  const std::string msaNo = grr.body["protocolNo"];
  EXPECT_EQ(msaNo, "MSA-Ц1-" + month + "-001");
  EXPECT_EQ(stored(grr.body["id"]), R"({"chartType":"grr","meta":{"protocolNo":")" + msaNo + R"("}})");

  const std::string body =
      R"({"paramName":"Диаметр","kind":" spc ","snapshot":{ "z" : [1, 2.50], "meta": {"b": 1.0, "a": {"d": 2, "c": 1e2}},)"
      R"( "chartType":"XMR"}})";
  auto spc = send({"POST", "/api/protocols", body, controller, {}});
  ASSERT_EQ(spc.status, 201) << spc.raw;
  const std::string spcNo = spc.body["protocolNo"];
  EXPECT_EQ(spcNo, "SPC--" + month + "-001");
  EXPECT_EQ(stored(spc.body["id"]),
            R"({"chartType":"XMR","meta":{"a":{"c":100,"d":2},"b":1,"protocolNo":")" + spcNo + R"("},"z":[1,2.50]})");

  // Other shapes are stored byte for byte; the answer gives the value itself.
  const std::string shapes[] = {"[1,  2]", R"("текст")", "42", R"({"meta":"x","chartType":"GRR"})"};
  for (const std::string& shape : shapes) {
    auto r = send(
        {"POST", "/api/protocols", R"({"paramName":"P","kind":"MSA","snapshot":)" + shape + "}", controller, {}});
    ASSERT_EQ(r.status, 201) << shape << r.raw;
    EXPECT_EQ(stored(r.body["id"]), shape);
    auto read = get("/api/protocols/" + std::to_string(int64_t(r.body["id"])), controller);
    EXPECT_EQ(read.body["snapshot"], Json::parse(shape)) << shape;
    EXPECT_EQ(read.body["kind"], "MSA");
  }

  // A number given is kept; a taken one is refused with nothing stored.
  auto given = save({{"paramName", "P"}, {"protocolNo", "ВХ-1"}, {"snapshot", Json::object()}});
  ASSERT_EQ(given.status, 201);
  EXPECT_EQ(given.body["protocolNo"], "ВХ-1");
  const size_t records = audit("protocol").size();
  auto taken = save({{"paramName", "P"}, {"protocolNo", "ВХ-1"}, {"snapshot", Json::object()}});
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(taken.error(), "протокол с таким номером уже существует: ВХ-1");
  EXPECT_EQ(audit("protocol").size(), records);
  EXPECT_EQ(audit("protocol").front().Details, "№ ВХ-1 · P");

  const struct {
    Json body;
    int status;
    std::string error;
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
    auto reply = save(c.body);
    EXPECT_EQ(reply.status, c.status) << c.body.dump();
    if (!c.error.empty()) {
      EXPECT_EQ(reply.error(), c.error);
    }
  }
  EXPECT_EQ(save({{"paramName", "  "}, {"snapshot", Json::array()}}).status, 201);  // spaces are a name
}

// Deep and large snapshots within the body's limits are stored and read
// back whole.
TEST_F(JournalAPI, DeepAndLargeSnapshots) {
  const std::string deep = std::string(60, '[') + "1" + std::string(60, ']');
  auto a = send({"POST", "/api/protocols", R"({"paramName":"P","snapshot":)" + deep + "}", controller, {}});
  ASSERT_EQ(a.status, 201) << a.raw;
  EXPECT_EQ(stored(a.body["id"]), deep);

  const size_t count = 3'500'000;  // [0,0,…,0]: about 7 MiB
  std::string values = "[";
  for (size_t i = 0; i < count; ++i) values += i ? ",0" : "0";
  values += "]";
  const std::string big = R"({"values":)" + values + R"(,"meta":{"n":[[1,2],{"b":true,"a":null}]}})";
  auto b = send(
      {"POST", "/api/protocols", R"({"paramName":"P","protocolNo":"BIG","snapshot":)" + big + "}", controller, {}});
  ASSERT_EQ(b.status, 201) << b.raw.substr(0, 200);
  const std::string kept = stored(b.body["id"]);
  EXPECT_EQ(kept.substr(0, 53), R"({"meta":{"n":[[1,2],{"a":null,"b":true}],"protocolNo")");
  EXPECT_EQ(kept.size(), big.size() + std::string(R"(,"protocolNo":"BIG")").size());
  auto read = get("/api/protocols/" + std::to_string(int64_t(b.body["id"])), controller);
  ASSERT_EQ(read.status, 200);
  EXPECT_EQ(read.body["snapshot"]["values"].size(), count);
}

TEST_F(JournalAPI, ListFiltersAndSummary) {
  exec(
      "INSERT INTO protocols (protocol_no, snapshot_json, created_at, kind, param_name, status) VALUES"
      " ('A', '{}', '2024-05-01T00:00:00Z', 'SPC', 'Диаметр', 'critical'),"
      " ('B', '{}', '2024-05-31T23:59:59Z', 'MSA', 'Длина', 'grr-acceptable'),"
      " ('C', '{}', '2024-06-01T00:00:00Z', 'SPC', 'Диаметр', 'excellent')");
  auto numbers = [this](const std::string& query) {
    auto r = get("/api/protocols" + query, controller);
    EXPECT_EQ(r.status, 200) << query << r.raw;
    std::string out;
    for (const auto& p : r.body) out += p["protocolNo"].get<std::string>();
    return out;
  };
  EXPECT_EQ(numbers(""), "CBA");
  EXPECT_EQ(numbers("?kind=spc"), "CA");
  EXPECT_EQ(numbers("?kind=%20MSA%20"), "B");
  EXPECT_EQ(numbers("?from=2024-05-01&to=2024-05-31"), "BA");
  EXPECT_EQ(numbers("?query=%D0%94%D0%98%D0%90%D0%9C%D0%95%D0%A2%D0%A0"), "CA");  // ДИАМЕТР
  auto bad = get("/api/protocols?kind=grr", controller);
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.error(), "вид протокола должен быть SPC или MSA, получено \"grr\"");
  EXPECT_EQ(get("/api/protocols/summary?kind=x", controller).status, 400);

  auto summary = get("/api/protocols/summary?from=2024-05-01&to=2024-05-31", controller);
  ASSERT_EQ(summary.status, 200);
  EXPECT_EQ(summary.raw,
            R"({"from":"2024-05-01","to":"2024-05-31","total":2,)"
            R"("byStatus":{"excellent":0,"acceptable":0,"warning":0,"critical":1},"byKind":{"SPC":1,"MSA":1},)"
            R"("grr":{"acceptable":1,"conditional":0,"unacceptable":0},)"
            R"("byProduct":[{"partName":"","total":2,"critical":1}],"voided":0})"
            "\n");
}

TEST_F(JournalAPI, VoidingIsForAdministratorsWithAReason) {
  const int64_t id = save({{"paramName", "P"}, {"protocolNo", "N-1"}, {"snapshot", Json::object()}}).body["id"];
  const std::string base = "/api/protocols/" + std::to_string(id);
  EXPECT_EQ(post(base + "/void", {{"reason", "ошибка ввода"}}, controller).status, 403);
  EXPECT_EQ(post(base + "/unvoid", Json::object(), controller).status, 403);

  const struct {
    std::string target;
    std::string reason;
    int status;
    std::string error;
  } cases[] = {
      {base + "/void", "брак", 422, "нужна причина аннулирования (не менее 5 символов)"},
      {base + "/void", "  брак  ", 422, "нужна причина аннулирования (не менее 5 символов)"},
      {"/api/protocols/x/void", "ошибка", 400, "неверный id"},
      {"/api/protocols/99/void", "ошибка", 404, "запись не найдена"},
      {base + "/void", " брак! ", 204, ""},
  };
  for (const auto& c : cases) {
    auto reply = post(c.target, {{"reason", c.reason}}, admin);
    EXPECT_EQ(reply.status, c.status) << c.target << " " << c.reason;
    EXPECT_EQ(reply.error(), c.error) << c.reason;
  }
  auto p = get(base, controller);
  EXPECT_EQ(p.body["voidedBy"], "Админов");
  EXPECT_EQ(p.body["voidReason"], "брак!");
  EXPECT_EQ(audit("protocol").front().Details, "аннулирован протокол № N-1: брак!");

  EXPECT_EQ(post(base + "/unvoid", Json::object(), admin).status, 204);
  EXPECT_EQ(get(base, controller).body["voidedAt"], "");
  EXPECT_EQ(audit("protocol").front().Details, "снята пометка аннулирования с протокола № N-1");
  EXPECT_EQ(post("/api/protocols/99/unvoid", Json::object(), admin).status, 404);
  EXPECT_EQ(get("/api/protocols/99", controller).status, 404);
}

}  // namespace
