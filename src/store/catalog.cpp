// The catalogue: products, operations, characteristics, instruments and the
// catalogue tree.
#include <unordered_map>

#include "store/rows.h"
#include "store/store.h"

namespace store {

using detail::readOne;
using detail::readRows;

namespace {

constexpr std::string_view kProductColumns = "id, name, drawing_no, active";
constexpr std::string_view kOperationColumns = "id, product_id, name, workshop, active";
constexpr std::string_view kCharacteristicColumns =
    "id, operation_id, name, unit, nominal, lsl, usl, data_kind, subgroup_size, instrument_id, chart_type, active, "
    "distribution";
constexpr std::string_view kInstrumentColumns =
    "id, designation, kind, unit, resolution, range_min, range_max, verified_at, verified_until, note, active";

std::string select(std::string_view columns, std::string_view rest) {
  std::string sql = "SELECT ";
  sql += columns;
  sql += ' ';
  sql += rest;
  return sql;
}

Product readProduct(const sqlite::Statement& st) {
  return Product{st.column<int64_t>(0), st.column<std::string>(1), st.column<std::string>(2), st.column<bool>(3)};
}

Operation readOperation(const sqlite::Statement& st) {
  return Operation{st.column<int64_t>(0), st.column<int64_t>(1), st.column<std::string>(2), st.column<std::string>(3),
                   st.column<bool>(4)};
}

Characteristic readCharacteristic(const sqlite::Statement& st) {
  Characteristic c;
  c.ID = st.column<int64_t>(0);
  c.OperationID = st.column<int64_t>(1);
  c.Name = st.column<std::string>(2);
  c.Unit = st.column<std::string>(3);
  c.Nominal = st.column<std::optional<double>>(4);
  c.LSL = st.column<std::optional<double>>(5);
  c.USL = st.column<std::optional<double>>(6);
  c.DataKind = st.column<std::string>(7);
  c.SubgroupSize = st.column<int64_t>(8);
  c.InstrumentID = st.column<std::optional<int64_t>>(9);
  c.ChartType = st.column<std::string>(10);
  c.Active = st.column<bool>(11);
  c.Distribution = st.column<std::string>(12);
  return c;
}

Instrument readInstrument(const sqlite::Statement& st) {
  Instrument i;
  i.ID = st.column<int64_t>(0);
  i.Designation = st.column<std::string>(1);
  i.Kind = st.column<std::string>(2);
  i.Unit = st.column<std::string>(3);
  i.Resolution = st.column<std::optional<double>>(4);
  i.RangeMin = st.column<std::optional<double>>(5);
  i.RangeMax = st.column<std::optional<double>>(6);
  i.VerifiedAt = st.column<std::string>(7);
  i.VerifiedUntil = st.column<std::string>(8);
  i.Note = st.column<std::string>(9);
  i.Active = st.column<bool>(10);
  return i;
}

// Binds the eleven passport fields of a characteristic from parameter `first`.
void bindPassport(sqlite::Statement& st, int first, const Characteristic& c) {
  st.bind(first, c.Name)
      .bind(first + 1, c.Unit)
      .bind(first + 2, c.Nominal)
      .bind(first + 3, c.LSL)
      .bind(first + 4, c.USL)
      .bind(first + 5, c.DataKind)
      .bind(first + 6, c.SubgroupSize)
      .bind(first + 7, c.InstrumentID)
      .bind(first + 8, c.ChartType)
      .bind(first + 9, c.Active)
      .bind(first + 10, c.Distribution);
}

constexpr std::string_view kUpdatePassport =
    "UPDATE characteristics SET name = ?, unit = ?, nominal = ?, lsl = ?, usl = ?, data_kind = ?, "
    "subgroup_size = ?, instrument_id = ?, chart_type = ?, active = ?, distribution = ? WHERE id = ?";

util::Status updatePassport(sqlite::Connection& c, const Characteristic& ch) {
  auto st = c.prepare(kUpdatePassport);
  if (!st) return st.error();
  bindPassport(*st, 1, ch);
  util::Status ran = st->bind(12, ch.ID).run();
  return mustAffect(ran, c.changes());
}

// Runs a statement that addresses one row by the id bound as its only
// parameter, through mustAffect.
util::Status affectByID(sqlite::Connection& c, std::string_view sql, int64_t id) {
  auto st = c.prepare(sql);
  if (!st) return st.error();
  util::Status ran = st->bind(1, id).run();
  return mustAffect(ran, c.changes());
}

// Runs an INSERT through wrapConstraint and gives the new row id.
util::Result<int64_t> insert(sqlite::Connection& c, sqlite::Statement& st) {
  if (auto s = wrapConstraint(st.run()); !s) return s.error();
  return c.lastInsertId();
}

}  // namespace

std::string suggestedChart(const Characteristic& c) {
  if (!c.ChartType.empty()) return c.ChartType;
  if (c.DataKind == kDataKindAttribute) return "P";
  if (c.SubgroupSize <= 1) return "XMR";
  if (c.SubgroupSize <= 9) return "XR";
  return "XS";
}

// ---- Products ---------------------------------------------------------------

util::Result<std::vector<Product>> Store::ListProducts() {
  return withConn([](sqlite::Connection& c) -> util::Result<std::vector<Product>> {
    auto st = c.prepare(select(kProductColumns, "FROM products ORDER BY name, id"));
    if (!st) return st.error();
    return readRows<Product>(*st, readProduct);
  });
}

util::Result<Product> Store::CreateProduct(const Product& p, const AuditEntry& audit) {
  return withAuditedTx(audit, [&p](sqlite::Connection& c) -> util::Result<Product> {
    auto st = c.prepare("INSERT INTO products (name, drawing_no, active) VALUES (?, ?, ?)");
    if (!st) return st.error();
    st->bindAll(p.Name, p.DrawingNo, p.Active);
    auto id = insert(c, *st);
    if (!id) return id.error();
    Product out = p;
    out.ID = *id;
    return out;
  });
}

util::Status Store::UpdateProduct(const Product& p, const AuditEntry& audit) {
  return withAuditedTx(audit, [&p](sqlite::Connection& c) -> util::Status {
    auto st = c.prepare("UPDATE products SET name = ?, drawing_no = ?, active = ? WHERE id = ?");
    if (!st) return st.error();
    util::Status ran = st->bindAll(p.Name, p.DrawingNo, p.Active, p.ID).run();
    return mustAffect(ran, c.changes());
  });
}

util::Status Store::DeleteProduct(int64_t id, const AuditEntry& audit) {
  return withAuditedTx(audit,
                       [id](sqlite::Connection& c) { return affectByID(c, "DELETE FROM products WHERE id = ?", id); });
}

// ---- Operations -------------------------------------------------------------

util::Result<std::vector<Operation>> Store::ListOperations(int64_t productID) {
  return withConn([productID](sqlite::Connection& c) -> util::Result<std::vector<Operation>> {
    auto st = c.prepare(select(kOperationColumns, "FROM operations WHERE product_id = ? ORDER BY name, id"));
    if (!st) return st.error();
    st->bind(1, productID);
    return readRows<Operation>(*st, readOperation);
  });
}

util::Result<Operation> Store::CreateOperation(const Operation& o, const AuditEntry& audit) {
  return withAuditedTx(audit, [&o](sqlite::Connection& c) -> util::Result<Operation> {
    auto st = c.prepare("INSERT INTO operations (product_id, name, workshop, active) VALUES (?, ?, ?, ?)");
    if (!st) return st.error();
    st->bindAll(o.ProductID, o.Name, o.Workshop, o.Active);
    auto id = insert(c, *st);
    if (!id) return id.error();
    Operation out = o;
    out.ID = *id;
    return out;
  });
}

util::Status Store::UpdateOperation(const Operation& o, const AuditEntry& audit) {
  return withAuditedTx(audit, [&o](sqlite::Connection& c) -> util::Status {
    auto st = c.prepare("UPDATE operations SET name = ?, workshop = ?, active = ? WHERE id = ?");
    if (!st) return st.error();
    util::Status ran = st->bindAll(o.Name, o.Workshop, o.Active, o.ID).run();
    return mustAffect(ran, c.changes());
  });
}

util::Status Store::DeleteOperation(int64_t id, const AuditEntry& audit) {
  return withAuditedTx(
      audit, [id](sqlite::Connection& c) { return affectByID(c, "DELETE FROM operations WHERE id = ?", id); });
}

// ---- Characteristics --------------------------------------------------------

util::Result<std::vector<Characteristic>> Store::ListCharacteristics(int64_t operationID) {
  return withConn([operationID](sqlite::Connection& c) -> util::Result<std::vector<Characteristic>> {
    auto st = c.prepare(
        select(kCharacteristicColumns, "FROM characteristics WHERE operation_id = ? ORDER BY name, id"));
    if (!st) return st.error();
    st->bind(1, operationID);
    return readRows<Characteristic>(*st, readCharacteristic);
  });
}

util::Result<Characteristic> Store::GetCharacteristic(int64_t id) {
  return withConn([id](sqlite::Connection& c) -> util::Result<Characteristic> {
    auto st = c.prepare(select(kCharacteristicColumns, "FROM characteristics WHERE id = ?"));
    if (!st) return st.error();
    st->bind(1, id);
    return readOne<Characteristic>(*st, readCharacteristic);
  });
}

util::Result<Characteristic> Store::CreateCharacteristic(const Characteristic& ch, const AuditEntry& audit) {
  return withAuditedTx(audit, [&ch](sqlite::Connection& c) -> util::Result<Characteristic> {
    auto st = c.prepare(
        "INSERT INTO characteristics (operation_id, name, unit, nominal, lsl, usl, data_kind, subgroup_size, "
        "instrument_id, chart_type, active, distribution) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st) return st.error();
    st->bind(1, ch.OperationID);
    bindPassport(*st, 2, ch);
    auto id = insert(c, *st);
    if (!id) return id.error();
    Characteristic out = ch;
    out.ID = *id;
    return out;
  });
}

util::Status Store::UpdateCharacteristic(const Characteristic& ch) {
  return withConn([&ch](sqlite::Connection& c) { return updatePassport(c, ch); });
}

util::Result<Characteristic> Store::UpdateCharacteristicReturningOld(
    const Characteristic& ch, AuditEntry audit, const std::function<std::string(const Characteristic&)>& details) {
  return withWriteTx([&](sqlite::Connection& c) -> util::Result<Characteristic> {
    auto st = c.prepare(select(kCharacteristicColumns, "FROM characteristics WHERE id = ?"));
    if (!st) return st.error();
    st->bind(1, ch.ID);
    auto old = readOne<Characteristic>(*st, readCharacteristic);
    if (!old) return old.error();
    st->reset();  // release the read before writing
    if (auto s = updatePassport(c, ch); !s) return s.error();
    if (!audit.Action.empty()) {
      if (details) audit.Details = details(*old);
      if (auto s = detail::appendAudit(c, audit); !s) return s.error();
    }
    return old;
  });
}

util::Status Store::DeleteCharacteristic(int64_t id, const AuditEntry& audit) {
  return withAuditedTx(
      audit, [id](sqlite::Connection& c) { return affectByID(c, "DELETE FROM characteristics WHERE id = ?", id); });
}

// ---- Instruments ------------------------------------------------------------

util::Result<std::vector<Instrument>> Store::ListInstruments() {
  return withConn([](sqlite::Connection& c) -> util::Result<std::vector<Instrument>> {
    auto st = c.prepare(select(kInstrumentColumns, "FROM instruments ORDER BY designation, id"));
    if (!st) return st.error();
    return readRows<Instrument>(*st, readInstrument);
  });
}

util::Result<Instrument> Store::GetInstrument(int64_t id) {
  return withConn([id](sqlite::Connection& c) -> util::Result<Instrument> {
    auto st = c.prepare(select(kInstrumentColumns, "FROM instruments WHERE id = ?"));
    if (!st) return st.error();
    st->bind(1, id);
    return readOne<Instrument>(*st, readInstrument);
  });
}

util::Result<Instrument> Store::CreateInstrument(const Instrument& i, const AuditEntry& audit) {
  return withAuditedTx(audit, [&i](sqlite::Connection& c) -> util::Result<Instrument> {
    auto st = c.prepare(
        "INSERT INTO instruments (designation, kind, unit, resolution, range_min, range_max, verified_at, "
        "verified_until, note, active) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st) return st.error();
    st->bindAll(i.Designation, i.Kind, i.Unit, i.Resolution, i.RangeMin, i.RangeMax, i.VerifiedAt, i.VerifiedUntil,
                i.Note, i.Active);
    auto id = insert(c, *st);
    if (!id) return id.error();
    Instrument out = i;
    out.ID = *id;
    return out;
  });
}

util::Status Store::UpdateInstrument(const Instrument& i, const AuditEntry& audit) {
  return withAuditedTx(audit, [&i](sqlite::Connection& c) -> util::Status {
    auto st = c.prepare(
        "UPDATE instruments SET designation = ?, kind = ?, unit = ?, resolution = ?, range_min = ?, "
        "range_max = ?, verified_at = ?, verified_until = ?, note = ?, active = ? WHERE id = ?");
    if (!st) return st.error();
    util::Status ran = st->bindAll(i.Designation, i.Kind, i.Unit, i.Resolution, i.RangeMin, i.RangeMax, i.VerifiedAt,
                                   i.VerifiedUntil, i.Note, i.Active, i.ID)
                           .run();
    return mustAffect(ran, c.changes());
  });
}

util::Status Store::DeleteInstrument(int64_t id, const AuditEntry& audit) {
  return withAuditedTx(
      audit, [id](sqlite::Connection& c) { return affectByID(c, "DELETE FROM instruments WHERE id = ?", id); });
}

// ---- Tree -------------------------------------------------------------------

util::Result<std::vector<TreeProduct>> Store::Tree() {
  return withTx([](sqlite::Connection& c) -> util::Result<std::vector<TreeProduct>> {
    auto ps = c.prepare(select(kProductColumns, "FROM products WHERE active = 1 ORDER BY name, id"));
    if (!ps) return ps.error();
    auto products = readRows<Product>(*ps, readProduct);
    if (!products) return products.error();

    auto os = c.prepare(select(kOperationColumns, "FROM operations WHERE active = 1 ORDER BY name, id"));
    if (!os) return os.error();
    auto operations = readRows<Operation>(*os, readOperation);
    if (!operations) return operations.error();

    auto cs = c.prepare(select(kCharacteristicColumns, "FROM characteristics WHERE active = 1 ORDER BY name, id"));
    if (!cs) return cs.error();
    auto characteristics = readRows<Characteristic>(*cs, readCharacteristic);
    if (!characteristics) return characteristics.error();

    std::unordered_map<int64_t, std::vector<TreeCharacteristic>> byOperation;
    for (const Characteristic& ch : *characteristics) {
      byOperation[ch.OperationID].push_back(TreeCharacteristic{ch, suggestedChart(ch)});
    }
    std::unordered_map<int64_t, std::vector<TreeOperation>> byProduct;
    for (Operation& o : *operations) {
      TreeOperation t{o.ID, o.ProductID, std::move(o.Name), std::move(o.Workshop), o.Active, {}};
      if (auto it = byOperation.find(o.ID); it != byOperation.end()) t.Characteristics = std::move(it->second);
      byProduct[o.ProductID].push_back(std::move(t));
    }
    std::vector<TreeProduct> tree;
    tree.reserve(products->size());
    for (Product& p : *products) {
      TreeProduct t{p.ID, std::move(p.Name), std::move(p.DrawingNo), p.Active, {}};
      if (auto it = byProduct.find(p.ID); it != byProduct.end()) t.Operations = std::move(it->second);
      tree.push_back(std::move(t));
    }
    return tree;
  });
}

}  // namespace store
