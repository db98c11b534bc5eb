#include "api/catalog.h"

#include <functional>
#include <utility>

#include "api/answer.h"
#include "api/audit.h"
#include "api/catalog_json.h"
#include "api/text_checks.h"
#include "compute/capability_model.h"
#include "util/format.h"
#include "util/utf8.h"

namespace api {

namespace {

constexpr std::string_view kProduct = "product";
constexpr std::string_view kOperation = "operation";
constexpr std::string_view kCharacteristic = "characteristic";
constexpr std::string_view kInstrument = "instrument";
constexpr std::string_view kUser = "user";

bool blank(std::string_view s) { return util::trimSpace(s).empty(); }

// Decodes the record and checks the lengths of its texts (422 when one is
// over its limit).
template <class T>
bool readRecord(http::ResponseWriter& w, http::Request& r, T& out) {
  if (!decodeBody(w, r, [&out](const Json& v) { return fromJson(v, out); })) return false;
  if (auto st = checkTexts(out); !st) {
    writeError(w, 422, st.error().message());
    return false;
  }
  return true;
}

// The {id} of the path, or 400 "неверный id".
std::optional<int64_t> idOrAnswer(http::ResponseWriter& w, const http::Request& r) {
  auto id = pathID(r);
  if (!id) writeError(w, 400, kBadIDText);
  return id;
}

void noContent(http::ResponseWriter& w) { w.writeHeader(204); }

bool validRole(std::string_view role) {
  return role == store::kRoleController || role == store::kRoleEngineer || role == store::kRoleAdmin;
}

std::string optInt(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "—"; }

bool differ(const std::optional<double>& a, const std::optional<double>& b) {
  if (a.has_value() != b.has_value()) return true;
  return a && *a != *b;
}

}  // namespace

std::string fmtOptF(const std::optional<double>& v) { return v ? util::formatG(*v) : "—"; }

std::string charDiff(const store::Characteristic& before, const store::Characteristic& after) {
  std::string out;
  auto item = [&out](std::string_view label, const std::string& from, const std::string& to) {
    if (!out.empty()) out += "; ";
    out += util::format("%s: %s → %s", label, from, to);
  };
  auto chart = [](const std::string& t) { return t.empty() ? std::string("авто") : t; };
  auto yesNo = [](bool b) { return std::string(b ? "да" : "нет"); };

  if (before.Name != after.Name) item("наименование", before.Name, after.Name);
  if (before.Unit != after.Unit) item("единица", before.Unit, after.Unit);
  if (differ(before.Nominal, after.Nominal)) item("номинал", fmtOptF(before.Nominal), fmtOptF(after.Nominal));
  if (differ(before.LSL, after.LSL)) item("LSL", fmtOptF(before.LSL), fmtOptF(after.LSL));
  if (differ(before.USL, after.USL)) item("USL", fmtOptF(before.USL), fmtOptF(after.USL));
  if (before.DataKind != after.DataKind) item("тип признака", before.DataKind, after.DataKind);
  if (before.SubgroupSize != after.SubgroupSize)
    item("объём подгруппы", std::to_string(before.SubgroupSize), std::to_string(after.SubgroupSize));
  if (before.InstrumentID != after.InstrumentID) item("СИ", optInt(before.InstrumentID), optInt(after.InstrumentID));
  if (before.ChartType != after.ChartType) item("тип карты", chart(before.ChartType), chart(after.ChartType));
  if (before.Active != after.Active) item("активна", yesNo(before.Active), yesNo(after.Active));
  if (before.Distribution != after.Distribution) item("модель распределения", before.Distribution, after.Distribution);
  if (before.Decimals != after.Decimals) item("знаков после запятой", optInt(before.Decimals), optInt(after.Decimals));
  return out;
}

std::optional<std::string_view> validCharacteristic(store::Characteristic& c) {
  if (c.DataKind.empty()) c.DataKind = store::kDataKindVariable;
  if (c.SubgroupSize == 0) c.SubgroupSize = 1;
  if (c.Distribution.empty()) c.Distribution = std::string(compute::kDistributionNormal);
  if (c.OperationID <= 0 || blank(c.Name)) return kCharacteristicNameText;
  if (c.DataKind != store::kDataKindVariable && c.DataKind != store::kDataKindAttribute) return kDataKindText;
  if (c.SubgroupSize < 1) return kSubgroupText;
  if (c.LSL && c.USL && !(*c.USL > *c.LSL)) return kLimitsText;
  if (!compute::IsDistribution(c.Distribution)) return kDistributionText;
  if (c.Decimals && (*c.Decimals < 0 || *c.Decimals > 6)) return kDecimalsText;
  return std::nullopt;
}

void Catalog::registerRoutes(Routes& router) {
  registerMethods<Catalog>(router, shared_from_this(),
                           {
                               {"GET /api/tree", Access::SignedIn, &Catalog::tree},
                               {"GET /api/products", Access::SignedIn, &Catalog::listProducts},
                               {"POST /api/products", Access::Engineer, &Catalog::createProduct},
                               {"PUT /api/products/{id}", Access::Engineer, &Catalog::updateProduct},
                               {"DELETE /api/products/{id}", Access::Engineer, &Catalog::deleteProduct},
                               {"GET /api/operations", Access::SignedIn, &Catalog::listOperations},
                               {"POST /api/operations", Access::Engineer, &Catalog::createOperation},
                               {"PUT /api/operations/{id}", Access::Engineer, &Catalog::updateOperation},
                               {"DELETE /api/operations/{id}", Access::Engineer, &Catalog::deleteOperation},
                               {"GET /api/characteristics", Access::SignedIn, &Catalog::listCharacteristics},
                               {"POST /api/characteristics", Access::Engineer, &Catalog::createCharacteristic},
                               {"GET /api/characteristics/{id}", Access::SignedIn, &Catalog::getCharacteristic},
                               {"PUT /api/characteristics/{id}", Access::Engineer, &Catalog::updateCharacteristic},
                               {"DELETE /api/characteristics/{id}", Access::Engineer, &Catalog::deleteCharacteristic},
                               {"GET /api/instruments", Access::SignedIn, &Catalog::listInstruments},
                               {"POST /api/instruments", Access::Engineer, &Catalog::createInstrument},
                               {"PUT /api/instruments/{id}", Access::Engineer, &Catalog::updateInstrument},
                               {"DELETE /api/instruments/{id}", Access::Engineer, &Catalog::deleteInstrument},
                               {"GET /api/users", Access::Open, &Catalog::listUsers},
                               {"POST /api/users", Access::Admin, &Catalog::createUser},
                               {"PUT /api/users/{id}", Access::Admin, &Catalog::updateUser},
                               {"DELETE /api/users/{id}", Access::Admin, &Catalog::deleteUser},
                           });
}

void Catalog::tree(http::ResponseWriter& w, http::Request&) {
  listJSON(w, store_.Tree(), [](const store::TreeProduct& p) { return toJson(p); });
}

// ---- Products ---------------------------------------------------------------

void Catalog::listProducts(http::ResponseWriter& w, http::Request&) {
  listJSON(w, store_.ListProducts(), [](const store::Product& p) { return toJson(p); });
}

void Catalog::createProduct(http::ResponseWriter& w, http::Request& r) {
  store::Product p;
  if (!readRecord(w, r, p)) return;
  if (blank(p.Name)) return writeError(w, 422, kProductNameText);
  p.ID = 0;
  p.Active = true;
  auto created = store_.CreateProduct(p, auditEntry(r, kActCreate, kProduct, 0, p.Name));
  if (!created) return writeStoreErr(w, created.error());
  writeJSON(w, 201, toJson(*created));
}

void Catalog::updateProduct(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  store::Product p;
  if (!readRecord(w, r, p)) return;
  if (blank(p.Name)) return writeError(w, 422, kProductNameText);
  p.ID = *id;
  if (auto st = store_.UpdateProduct(p, auditEntry(r, kActUpdate, kProduct, p.ID, p.Name)); !st)
    return writeStoreErr(w, st.error());
  writeJSON(w, 200, toJson(p));
}

void Catalog::deleteProduct(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  if (auto st = store_.DeleteProduct(*id, auditEntry(r, kActDelete, kProduct, *id, "")); !st)
    return writeStoreErr(w, st.error());
  noContent(w);
}

// ---- Operations -------------------------------------------------------------

void Catalog::listOperations(http::ResponseWriter& w, http::Request& r) {
  auto productID = queryID(r, "productId");
  if (!productID) return writeError(w, 400, kNeedProductIDText);
  listJSON(w, store_.ListOperations(*productID), [](const store::Operation& o) { return toJson(o); });
}

void Catalog::createOperation(http::ResponseWriter& w, http::Request& r) {
  store::Operation o;
  if (!readRecord(w, r, o)) return;
  if (o.ProductID <= 0 || blank(o.Name)) return writeError(w, 422, kOperationCreateText);
  o.ID = 0;
  o.Active = true;
  auto created = store_.CreateOperation(o, auditEntry(r, kActCreate, kOperation, 0, o.Name));
  if (!created) return writeStoreErr(w, created.error());
  writeJSON(w, 201, toJson(*created));
}

void Catalog::updateOperation(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  store::Operation o;
  if (!readRecord(w, r, o)) return;
  if (blank(o.Name)) return writeError(w, 422, kOperationNameText);
  o.ID = *id;
  if (auto st = store_.UpdateOperation(o, auditEntry(r, kActUpdate, kOperation, o.ID, o.Name)); !st)
    return writeStoreErr(w, st.error());
  writeJSON(w, 200, toJson(o));
}

void Catalog::deleteOperation(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  if (auto st = store_.DeleteOperation(*id, auditEntry(r, kActDelete, kOperation, *id, "")); !st)
    return writeStoreErr(w, st.error());
  noContent(w);
}

// ---- Characteristics --------------------------------------------------------

void Catalog::listCharacteristics(http::ResponseWriter& w, http::Request& r) {
  auto operationID = queryID(r, "operationId");
  if (!operationID) return writeError(w, 400, kNeedOperationIDText);
  listJSON(w, store_.ListCharacteristics(*operationID), [](const store::Characteristic& c) { return toJson(c); });
}

void Catalog::getCharacteristic(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  auto c = store_.GetCharacteristic(*id);
  if (!c) return writeStoreErr(w, c.error());
  writeJSON(w, 200, toJson(*c));
}

void Catalog::createCharacteristic(http::ResponseWriter& w, http::Request& r) {
  store::Characteristic c;
  if (!readRecord(w, r, c)) return;
  if (auto fault = validCharacteristic(c)) return writeError(w, 422, *fault);
  c.ID = 0;
  c.Active = true;
  const std::string details = util::format("%s (LSL %s, USL %s)", c.Name, fmtOptF(c.LSL), fmtOptF(c.USL));
  auto created = store_.CreateCharacteristic(c, auditEntry(r, kActCreate, kCharacteristic, 0, details));
  if (!created) return writeStoreErr(w, created.error());
  writeJSON(w, 201, toJson(*created));
}

void Catalog::updateCharacteristic(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  store::Characteristic c;
  if (!readRecord(w, r, c)) return;
  if (auto fault = validCharacteristic(c)) return writeError(w, 422, *fault);
  c.ID = *id;
  // The changes are described against the row as it was inside the
  // transaction that changes it.
  auto details = [&c](const store::Characteristic& before) {
    std::string changes = charDiff(before, c);
    if (changes.empty()) changes = "без изменений";
    return c.Name + ": " + changes;
  };
  auto before = store_.UpdateCharacteristicReturningOld(c, auditEntry(r, kActUpdate, kCharacteristic, c.ID, ""),
                                                        details);
  if (!before) return writeStoreErr(w, before.error());
  writeJSON(w, 200, toJson(c));
}

void Catalog::deleteCharacteristic(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  if (auto st = store_.DeleteCharacteristic(*id, auditEntry(r, kActDelete, kCharacteristic, *id, "")); !st)
    return writeStoreErr(w, st.error());
  noContent(w);
}

// ---- Instruments ------------------------------------------------------------

void Catalog::listInstruments(http::ResponseWriter& w, http::Request&) {
  listJSON(w, store_.ListInstruments(), [](const store::Instrument& i) { return toJson(i); });
}

void Catalog::createInstrument(http::ResponseWriter& w, http::Request& r) {
  store::Instrument i;
  if (!readRecord(w, r, i)) return;
  if (blank(i.Designation)) return writeError(w, 422, kDesignationText);
  i.ID = 0;
  i.Active = true;
  auto created = store_.CreateInstrument(i, auditEntry(r, kActCreate, kInstrument, 0, i.Designation));
  if (!created) return writeStoreErr(w, created.error());
  writeJSON(w, 201, toJson(*created));
}

void Catalog::updateInstrument(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  store::Instrument i;
  if (!readRecord(w, r, i)) return;
  if (blank(i.Designation)) return writeError(w, 422, kDesignationText);
  i.ID = *id;
  if (auto st = store_.UpdateInstrument(i, auditEntry(r, kActUpdate, kInstrument, i.ID, i.Designation)); !st)
    return writeStoreErr(w, st.error());
  writeJSON(w, 200, toJson(i));
}

void Catalog::deleteInstrument(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  if (auto st = store_.DeleteInstrument(*id, auditEntry(r, kActDelete, kInstrument, *id, "")); !st)
    return writeStoreErr(w, st.error());
  noContent(w);
}

// ---- Users ------------------------------------------------------------------

void Catalog::listUsers(http::ResponseWriter& w, http::Request&) {
  listJSON(w, store_.ListUsers(), [](const store::User& u) { return toJson(u); });
}

void Catalog::createUser(http::ResponseWriter& w, http::Request& r) {
  store::User u;
  if (!readRecord(w, r, u)) return;
  if (blank(u.Name) || !validRole(u.Role)) return writeError(w, 422, kUserRuleText);
  u.ID = 0;
  u.Active = true;
  auto created = store_.CreateUser(u, auditEntry(r, kActCreate, kUser, 0, util::format("%s (%s)", u.Name, u.Role)));
  if (!created) return writeStoreErr(w, created.error());
  writeJSON(w, 201, toJson(*created));
}

void Catalog::updateUser(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  store::User u;
  if (!readRecord(w, r, u)) return;
  if (blank(u.Name) || !validRole(u.Role)) return writeError(w, 422, kUserRuleText);
  u.ID = *id;
  // Deactivating a user also ends his sessions (in the same transaction).
  if (auto st = store_.UpdateUserGuarded(
          u, auditEntry(r, kActUpdate, kUser, u.ID, util::format("%s (%s)", u.Name, u.Role)));
      !st)
    return writeStoreErr(w, st.error());
  writeJSON(w, 200, toJson(u));
}

void Catalog::deleteUser(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  if (auto st = store_.DeleteUserGuarded(*id, auditEntry(r, kActDelete, kUser, *id, "")); !st)
    return writeStoreErr(w, st.error());
  noContent(w);
}

}  // namespace api
