/*
 * Serves the catalog: the product tree, plus listing, creating, updating and deleting products,
 * operations, characteristics, instruments and users. Each writing handler reads the body through
 * ReadRecord and applies its own field rules. It takes the id from the path (or sets 0 and Active
 * true on creation), then passes the store the record together with an audit entry. Updates may
 * carry a change reason in the body's "reason" member, and deletes in the "reason" query
 * parameter; both are attached to the audit entry. Characteristic updates build their audit
 * details with CharDiff against the old row, which the store hands to a callback.
 */
#include "api/catalog.h"

#include <functional>
#include <utility>

#include "api/answer.h"
#include "api/audit.h"
#include "api/catalog_json.h"
#include "api/text_checks.h"
#include "compute/capability_model.h"
#include "json/decode.h"
#include "util/format.h"
#include "util/text_limits.h"
#include "util/utf8.h"

namespace api {

namespace {

// Entity names written into the audit entries for each kind of record.
constexpr std::string_view kProduct = "product";
constexpr std::string_view kOperation = "operation";
constexpr std::string_view kCharacteristic = "characteristic";
constexpr std::string_view kInstrument = "instrument";
constexpr std::string_view kUser = "user";

// A name made only of spaces counts as blank.
bool Blank(std::string_view s) { return util::TrimSpace(s).empty(); }

// A change may carry the reason it was made for (the record's JSON with a
// "reason" member; a DELETE its "reason" query parameter). Blank is no reason;
// one given must say something and fit its limit.
constexpr size_t kMinChangeReasonChars = 5;

// An empty reason is accepted as no reason. A non-empty one under five UTF-8 characters (such as
// "ok") gets kChangeReasonText. A longer one must still fit the change-reason limit.
std::optional<std::string> ChangeReasonFault(const std::string& reason) {
  if (reason.empty()) return std::nullopt;
  if (util::Utf8Length(reason) < kMinChangeReasonChars) return std::string(kChangeReasonText);
  if (auto st = util::CheckLength(reason, util::limits::kChangeReason); !st) return st.error().message();
  return std::nullopt;
}

// Decodes the record and checks the lengths of its texts (422 when one is
// over its limit). With reason, the body's "reason" member is taken out
// before the record is read, trimmed and checked.
template <class T>
bool ReadRecord(http::ResponseWriter& w, http::Request& r, T& out, std::string* reason = nullptr) {
  // Stays empty when the body has no reason member or a null one, so such a change passes with no
  // reason.
  std::string sent;
  auto fill = [&](const Json& v) -> util::Status {
    // Without a reason pointer, or without a reason member, the body goes to FromJson unchanged.
    if (reason == nullptr || !v.is_object() || !v.contains("reason")) return FromJson(v, out);
    // The body is copied so its reason member can be erased before the record decoder sees it.
    Json record = v;
    const Json given = record["reason"];
    record.erase("reason");
    // A null reason counts as none; any other non-text value is refused by AsText, and DecodeBody
    // answers with that error.
    if (!given.is_null()) {
      auto text = json::AsText(given, "reason");
      if (!text) return text.error();
      sent = *text;
    }
    return FromJson(record, out);
  };
  if (!DecodeBody(w, r, fill)) return false;
  // Text lengths of the record are checked before the reason, so an over-long field is reported
  // first.
  if (auto st = CheckTexts(out); !st) {
    WriteError(w, 422, st.error().message());
    return false;
  }
  // Creation handlers pass no pointer and stop here.
  if (reason == nullptr) return true;
  *reason = util::TrimSpace(sent);
  // Trimming comes first, so a reason of spaces becomes empty and passes as no reason.
  if (auto fault = ChangeReasonFault(*reason)) {
    WriteError(w, 422, *fault);
    return false;
  }
  return true;
}

// The reason of a DELETE from its query, or none after a 422.
std::optional<std::string> DeleteReason(http::ResponseWriter& w, const http::Request& r) {
  // Only the first "reason" value of the query is used; an absent parameter gives an empty reason.
  auto values = r.QueryValues("reason");
  std::string reason = values.empty() ? std::string() : util::TrimSpace(values.front());
  if (auto fault = ChangeReasonFault(reason)) {
    WriteError(w, 422, *fault);
    return std::nullopt;
  }
  return reason;
}

// Takes the entry by value and returns the changed copy, so callers can build the entry inline in
// the store call.
store::AuditEntry WithReason(store::AuditEntry e, std::string reason) {
  e.Reason = std::move(reason);
  return e;
}

// The {id} of the path, or 400 "неверный id".
std::optional<int64_t> IdOrAnswer(http::ResponseWriter& w, const http::Request& r) {
  auto id = PathID(r);
  if (!id) WriteError(w, 400, kBadIDText);
  return id;
}

// Deletes answer 204 with no body.
void NoContent(http::ResponseWriter& w) { w.WriteHeader(204); }

bool ValidRole(std::string_view role) {
  // Only these three roles are accepted for a user; any other text is refused.
  return role == store::kRoleController || role == store::kRoleEngineer || role == store::kRoleAdmin;
}

// An absent number is shown as a dash in audit details.
std::string OptInt(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "—"; }

bool Differ(const std::optional<double>& a, const std::optional<double>& b) {
  // Two absent values are equal, and absent against present differs. Two present values are
  // compared exactly, so 0.1 and 0.1000001 count as a change.
  if (a.has_value() != b.has_value()) return true;
  return a && *a != *b;
}

}  // namespace

// An absent figure is shown as a dash, a present one through util::FormatG.
std::string FmtOptF(const std::optional<double>& v) { return v ? util::FormatG(*v) : "—"; }

// Builds "label: from → to" items joined by "; " in a fixed field order, leaving out unchanged
// fields. A name change from A to B alone gives "наименование: A → B". The result is empty when
// nothing differs, and an empty chart type is shown as automatic.
std::string CharDiff(const store::Characteristic& before, const store::Characteristic& after) {
  std::string out;
  auto item = [&out](std::string_view label, const std::string& from, const std::string& to) {
    if (!out.empty()) out += "; ";
    out += util::Format("%s: %s → %s", label, from, to);
  };
  auto chart = [](const std::string& t) { return t.empty() ? std::string("авто") : t; };
  auto yesNo = [](bool b) { return std::string(b ? "да" : "нет"); };

  if (before.Name != after.Name) item("наименование", before.Name, after.Name);
  if (before.Unit != after.Unit) item("единица", before.Unit, after.Unit);
  if (Differ(before.Nominal, after.Nominal)) item("номинал", FmtOptF(before.Nominal), FmtOptF(after.Nominal));
  if (Differ(before.LSL, after.LSL)) item("LSL", FmtOptF(before.LSL), FmtOptF(after.LSL));
  if (Differ(before.USL, after.USL)) item("USL", FmtOptF(before.USL), FmtOptF(after.USL));
  if (before.DataKind != after.DataKind) item("тип признака", before.DataKind, after.DataKind);
  if (before.SubgroupSize != after.SubgroupSize)
    item("объём подгруппы", std::to_string(before.SubgroupSize), std::to_string(after.SubgroupSize));
  if (before.InstrumentID != after.InstrumentID) item("СИ", OptInt(before.InstrumentID), OptInt(after.InstrumentID));
  if (before.ChartType != after.ChartType) item("тип карты", chart(before.ChartType), chart(after.ChartType));
  if (before.Active != after.Active) item("активна", yesNo(before.Active), yesNo(after.Active));
  if (before.Distribution != after.Distribution) item("модель распределения", before.Distribution, after.Distribution);
  if (before.Decimals != after.Decimals) item("знаков после запятой", OptInt(before.Decimals), OptInt(after.Decimals));
  return out;
}

std::optional<std::string_view> ValidCharacteristic(store::Characteristic& c) {
  // Defaults are filled before validation and written into c: an empty data kind becomes variable,
  // subgroup size 0 becomes 1, and an empty distribution becomes normal. The stored and returned
  // record therefore carries them, while a negative subgroup size is left as it is and refused
  // below.
  if (c.DataKind.empty()) c.DataKind = store::kDataKindVariable;
  if (c.SubgroupSize == 0) c.SubgroupSize = 1;
  if (c.Distribution.empty()) c.Distribution = std::string(compute::kDistributionNormal);
  // A missing or non-positive operation id gets the same message as a blank name.
  if (c.OperationID <= 0 || Blank(c.Name)) return kCharacteristicNameText;
  if (c.DataKind != store::kDataKindVariable && c.DataKind != store::kDataKindAttribute) return kDataKindText;
  if (c.SubgroupSize < 1) return kSubgroupText;
  // Applies only when both limits are given; USL must be strictly above LSL, so equal limits are
  // refused.
  if (c.LSL && c.USL && !(*c.USL > *c.LSL)) return kLimitsText;
  if (!compute::IsDistribution(c.Distribution)) return kDistributionText;
  // Decimals are optional, and when given must lie within kMinDecimals..kMaxDecimals inclusive.
  if (c.Decimals && (*c.Decimals < kMinDecimals || *c.Decimals > kMaxDecimals)) return kDecimalsText;
  return std::nullopt;
}

void Catalog::RegisterRoutes(Routes& router) {
  // shared_from_this requires the group to be owned by a std::shared_ptr already; each registered
  // handler then keeps the group alive.
  RegisterMethods<Catalog>(router, shared_from_this(),
                           {
                               {"GET /api/tree", Access::SignedIn, &Catalog::Tree},
                               {"GET /api/products", Access::SignedIn, &Catalog::ListProducts},
                               {"POST /api/products", Access::Engineer, &Catalog::CreateProduct},
                               {"PUT /api/products/{id}", Access::Engineer, &Catalog::UpdateProduct},
                               {"DELETE /api/products/{id}", Access::Engineer, &Catalog::DeleteProduct},
                               {"GET /api/operations", Access::SignedIn, &Catalog::ListOperations},
                               {"POST /api/operations", Access::Engineer, &Catalog::CreateOperation},
                               {"PUT /api/operations/{id}", Access::Engineer, &Catalog::UpdateOperation},
                               {"DELETE /api/operations/{id}", Access::Engineer, &Catalog::DeleteOperation},
                               {"GET /api/characteristics", Access::SignedIn, &Catalog::ListCharacteristics},
                               {"POST /api/characteristics", Access::Engineer, &Catalog::CreateCharacteristic},
                               {"GET /api/characteristics/{id}", Access::SignedIn, &Catalog::GetCharacteristic},
                               {"PUT /api/characteristics/{id}", Access::Engineer, &Catalog::UpdateCharacteristic},
                               {"DELETE /api/characteristics/{id}", Access::Engineer, &Catalog::DeleteCharacteristic},
                               {"GET /api/instruments", Access::SignedIn, &Catalog::ListInstruments},
                               {"POST /api/instruments", Access::Engineer, &Catalog::CreateInstrument},
                               {"PUT /api/instruments/{id}", Access::Engineer, &Catalog::UpdateInstrument},
                               {"DELETE /api/instruments/{id}", Access::Engineer, &Catalog::DeleteInstrument},
                               {"GET /api/users", Access::Open, &Catalog::ListUsers},
                               {"POST /api/users", Access::Admin, &Catalog::CreateUser},
                               {"PUT /api/users/{id}", Access::Admin, &Catalog::UpdateUser},
                               {"DELETE /api/users/{id}", Access::Admin, &Catalog::DeleteUser},
                           });
}

void Catalog::Tree(http::ResponseWriter& w, http::Request&) {
  // Each product of the tree is converted with ToJson and answered as a list.
  ListJSON(w, store_.Tree(), [](const store::TreeProduct& p) { return ToJson(p); });
}

// ---- Products ---------------------------------------------------------------

void Catalog::ListProducts(http::ResponseWriter& w, http::Request&) {
  ListJSON(w, store_.ListProducts(), [](const store::Product& p) { return ToJson(p); });
}

void Catalog::CreateProduct(http::ResponseWriter& w, http::Request& r) {
  store::Product p;
  if (!ReadRecord(w, r, p)) return;
  if (Blank(p.Name)) return WriteError(w, 422, kProductNameText);
  // Id and Active are set here, so a body cannot choose the new record's id or create it inactive.
  p.ID = 0;
  p.Active = true;
  auto created = store_.CreateProduct(p, AuditEntry(r, kActCreate, kProduct, 0, p.Name));
  if (!created) return WriteStoreErr(w, created.error());
  WriteJSON(w, 201, ToJson(*created));
}

void Catalog::UpdateProduct(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  store::Product p;
  std::string reason;
  if (!ReadRecord(w, r, p, &reason)) return;
  if (Blank(p.Name)) return WriteError(w, 422, kProductNameText);
  // The path id overrides any id in the body.
  p.ID = *id;
  if (auto st = store_.UpdateProduct(p, WithReason(AuditEntry(r, kActUpdate, kProduct, p.ID, p.Name), reason)); !st)
    return WriteStoreErr(w, st.error());
  // The answer is the record as sent with the path id, not a fresh read from the store.
  WriteJSON(w, 200, ToJson(p));
}

void Catalog::DeleteProduct(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  auto reason = DeleteReason(w, r);
  if (!reason) return;
  // Deletes carry empty details; the entity id and the optional reason identify the change.
  if (auto st = store_.DeleteProduct(*id, WithReason(AuditEntry(r, kActDelete, kProduct, *id, ""), *reason)); !st)
    return WriteStoreErr(w, st.error());
  NoContent(w);
}

// ---- Operations -------------------------------------------------------------

void Catalog::ListOperations(http::ResponseWriter& w, http::Request& r) {
  auto productID = QueryID(r, "productId");
  // productId is required; when it is missing or not a valid id, the answer is 400.
  if (!productID) return WriteError(w, 400, kNeedProductIDText);
  ListJSON(w, store_.ListOperations(*productID), [](const store::Operation& o) { return ToJson(o); });
}

void Catalog::CreateOperation(http::ResponseWriter& w, http::Request& r) {
  store::Operation o;
  if (!ReadRecord(w, r, o)) return;
  // A new operation must name its product and have a name; both failures share one message.
  if (o.ProductID <= 0 || Blank(o.Name)) return WriteError(w, 422, kOperationCreateText);
  o.ID = 0;
  o.Active = true;
  auto created = store_.CreateOperation(o, AuditEntry(r, kActCreate, kOperation, 0, o.Name));
  if (!created) return WriteStoreErr(w, created.error());
  WriteJSON(w, 201, ToJson(*created));
}

void Catalog::UpdateOperation(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  store::Operation o;
  std::string reason;
  if (!ReadRecord(w, r, o, &reason)) return;
  if (Blank(o.Name)) return WriteError(w, 422, kOperationNameText);
  o.ID = *id;
  if (auto st = store_.UpdateOperation(o, WithReason(AuditEntry(r, kActUpdate, kOperation, o.ID, o.Name), reason)); !st)
    return WriteStoreErr(w, st.error());
  WriteJSON(w, 200, ToJson(o));
}

void Catalog::DeleteOperation(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  auto reason = DeleteReason(w, r);
  if (!reason) return;
  if (auto st = store_.DeleteOperation(*id, WithReason(AuditEntry(r, kActDelete, kOperation, *id, ""), *reason)); !st)
    return WriteStoreErr(w, st.error());
  NoContent(w);
}

// ---- Characteristics --------------------------------------------------------

void Catalog::ListCharacteristics(http::ResponseWriter& w, http::Request& r) {
  auto operationID = QueryID(r, "operationId");
  if (!operationID) return WriteError(w, 400, kNeedOperationIDText);
  ListJSON(w, store_.ListCharacteristics(*operationID), [](const store::Characteristic& c) { return ToJson(c); });
}

void Catalog::GetCharacteristic(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  auto c = store_.GetCharacteristic(*id);
  if (!c) return WriteStoreErr(w, c.error());
  WriteJSON(w, 200, ToJson(*c));
}

void Catalog::CreateCharacteristic(http::ResponseWriter& w, http::Request& r) {
  store::Characteristic c;
  if (!ReadRecord(w, r, c)) return;
  // On success c also carries the filled defaults, and both the store and the answer see them.
  if (auto fault = ValidCharacteristic(c)) return WriteError(w, 422, *fault);
  c.ID = 0;
  c.Active = true;
  // Records the limits in the creation details, as in "Shaft (LSL —, USL —)" when neither is set.
  const std::string details = util::Format("%s (LSL %s, USL %s)", c.Name, FmtOptF(c.LSL), FmtOptF(c.USL));
  auto created = store_.CreateCharacteristic(c, AuditEntry(r, kActCreate, kCharacteristic, 0, details));
  if (!created) return WriteStoreErr(w, created.error());
  WriteJSON(w, 201, ToJson(*created));
}

void Catalog::UpdateCharacteristic(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  store::Characteristic c;
  std::string reason;
  if (!ReadRecord(w, r, c, &reason)) return;
  if (auto fault = ValidCharacteristic(c)) return WriteError(w, 422, *fault);
  c.ID = *id;
  // The changes are described against the row as it was inside the
  // transaction that changes it.
  auto details = [&c](const store::Characteristic& before) {
    // c is captured by reference, so the diff compares the old row with the validated record,
    // defaults filled and path id set.
    std::string changes = CharDiff(before, c);
    // An update that changes nothing is still audited, with a "no changes" note after the name.
    if (changes.empty()) changes = "без изменений";
    return c.Name + ": " + changes;
  };
  // The store returns the old row, which is used only for its success; the answer is the new
  // record as sent.
  auto before = store_.UpdateCharacteristicReturningOld(
      c, WithReason(AuditEntry(r, kActUpdate, kCharacteristic, c.ID, ""), reason), details);
  if (!before) return WriteStoreErr(w, before.error());
  WriteJSON(w, 200, ToJson(c));
}

void Catalog::DeleteCharacteristic(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  auto reason = DeleteReason(w, r);
  if (!reason) return;
  if (auto st = store_.DeleteCharacteristic(*id,
                                            WithReason(AuditEntry(r, kActDelete, kCharacteristic, *id, ""), *reason));
      !st)
    return WriteStoreErr(w, st.error());
  NoContent(w);
}

// ---- Instruments ------------------------------------------------------------

void Catalog::ListInstruments(http::ResponseWriter& w, http::Request&) {
  ListJSON(w, store_.ListInstruments(), [](const store::Instrument& i) { return ToJson(i); });
}

void Catalog::CreateInstrument(http::ResponseWriter& w, http::Request& r) {
  store::Instrument i;
  if (!ReadRecord(w, r, i)) return;
  // Instruments are identified by their designation, which must not be blank.
  if (Blank(i.Designation)) return WriteError(w, 422, kDesignationText);
  i.ID = 0;
  i.Active = true;
  auto created = store_.CreateInstrument(i, AuditEntry(r, kActCreate, kInstrument, 0, i.Designation));
  if (!created) return WriteStoreErr(w, created.error());
  WriteJSON(w, 201, ToJson(*created));
}

void Catalog::UpdateInstrument(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  store::Instrument i;
  std::string reason;
  if (!ReadRecord(w, r, i, &reason)) return;
  if (Blank(i.Designation)) return WriteError(w, 422, kDesignationText);
  i.ID = *id;
  if (auto st = store_.UpdateInstrument(
          i, WithReason(AuditEntry(r, kActUpdate, kInstrument, i.ID, i.Designation), reason));
      !st)
    return WriteStoreErr(w, st.error());
  WriteJSON(w, 200, ToJson(i));
}

void Catalog::DeleteInstrument(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  auto reason = DeleteReason(w, r);
  if (!reason) return;
  if (auto st = store_.DeleteInstrument(*id, WithReason(AuditEntry(r, kActDelete, kInstrument, *id, ""), *reason)); !st)
    return WriteStoreErr(w, st.error());
  NoContent(w);
}

// ---- Users ------------------------------------------------------------------

void Catalog::ListUsers(http::ResponseWriter& w, http::Request&) {
  ListJSON(w, store_.ListUsers(), [](const store::User& u) { return ToJson(u); });
}

void Catalog::CreateUser(http::ResponseWriter& w, http::Request& r) {
  store::User u;
  if (!ReadRecord(w, r, u)) return;
  // A user needs a non-blank name and one of the three roles, and both failures share one message.
  if (Blank(u.Name) || !ValidRole(u.Role)) return WriteError(w, 422, kUserRuleText);
  u.ID = 0;
  u.Active = true;
  auto created = store_.CreateUser(u, AuditEntry(r, kActCreate, kUser, 0, util::Format("%s (%s)", u.Name, u.Role)));
  if (!created) return WriteStoreErr(w, created.error());
  WriteJSON(w, 201, ToJson(*created));
}

void Catalog::UpdateUser(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  store::User u;
  std::string reason;
  if (!ReadRecord(w, r, u, &reason)) return;
  if (Blank(u.Name) || !ValidRole(u.Role)) return WriteError(w, 422, kUserRuleText);
  u.ID = *id;
  // Deactivating a user also ends his sessions (in the same transaction).
  if (auto st = store_.UpdateUserGuarded(
          u, WithReason(AuditEntry(r, kActUpdate, kUser, u.ID, util::Format("%s (%s)", u.Name, u.Role)), reason));
      !st)
    return WriteStoreErr(w, st.error());
  // As with the other updates, the answer echoes the record sent, with the path id.
  WriteJSON(w, 200, ToJson(u));
}

void Catalog::DeleteUser(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  auto reason = DeleteReason(w, r);
  if (!reason) return;
  // The store's guarded delete answers its own refusals, which WriteStoreErr turns into the
  // response.
  if (auto st = store_.DeleteUserGuarded(*id, WithReason(AuditEntry(r, kActDelete, kUser, *id, ""), *reason)); !st)
    return WriteStoreErr(w, st.error());
  NoContent(w);
}

}  // namespace api
