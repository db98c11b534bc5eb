// The catalogue: products, operations, characteristics, instruments and the
// catalogue tree.
#include "store/changes.h"
#include "store/rows.h"
#include "store/sqlite_store.h"
#include "store/tree.h"

namespace store {

using detail::ReadOne;
using detail::ReadRows;

namespace {

// Each column list fixes the indices that the matching Read function reads. Changing one needs the
// same change in both places.
constexpr std::string_view kProductColumns = "id, name, drawing_no, active";
constexpr std::string_view kOperationColumns = "id, product_id, name, workshop, active";
constexpr std::string_view kCharacteristicColumns =
    "id, operation_id, name, unit, nominal, lsl, usl, data_kind, subgroup_size, instrument_id, chart_type, active, "
    "distribution, number, decimals";
constexpr std::string_view kInstrumentColumns =
    "id, designation, kind, unit, resolution, range_min, range_max, verified_at, verified_until, note, active";

// Joins "SELECT", the column list and the rest of the query with single spaces.
std::string Select(std::string_view columns, std::string_view rest) {
  std::string sql = "SELECT ";
  sql += columns;
  sql += ' ';
  sql += rest;
  return sql;
}

// Aggregate initialisation, so these columns must follow the member order of Product.
Product ReadProduct(const sqlite::Statement& st) {
  return Product{st.Column<int64_t>(0), st.Column<std::string>(1), st.Column<std::string>(2), st.Column<bool>(3)};
}

// Aggregate initialisation, so these columns must follow the member order of Operation.
Operation ReadOperation(const sqlite::Statement& st) {
  return Operation{st.Column<int64_t>(0), st.Column<int64_t>(1), st.Column<std::string>(2), st.Column<std::string>(3),
                   st.Column<bool>(4)};
}

// Nominal, limits, instrument, number and decimals may be NULL and are read as optionals.
Characteristic ReadCharacteristic(const sqlite::Statement& st) {
  Characteristic c;
  c.ID = st.Column<int64_t>(0);
  c.OperationID = st.Column<int64_t>(1);
  c.Name = st.Column<std::string>(2);
  c.Unit = st.Column<std::string>(3);
  c.Nominal = st.Column<std::optional<double>>(4);
  c.LSL = st.Column<std::optional<double>>(5);
  c.USL = st.Column<std::optional<double>>(6);
  c.DataKind = st.Column<std::string>(7);
  c.SubgroupSize = st.Column<int64_t>(8);
  c.InstrumentID = st.Column<std::optional<int64_t>>(9);
  c.ChartType = st.Column<std::string>(10);
  c.Active = st.Column<bool>(11);
  c.Distribution = st.Column<std::string>(12);
  c.Number = st.Column<std::optional<std::string>>(13);
  c.Decimals = st.Column<std::optional<int64_t>>(14);
  return c;
}

// Resolution and range bounds may be NULL. The verification dates and the note are read as plain
// text.
Instrument ReadInstrument(const sqlite::Statement& st) {
  Instrument i;
  i.ID = st.Column<int64_t>(0);
  i.Designation = st.Column<std::string>(1);
  i.Kind = st.Column<std::string>(2);
  i.Unit = st.Column<std::string>(3);
  i.Resolution = st.Column<std::optional<double>>(4);
  i.RangeMin = st.Column<std::optional<double>>(5);
  i.RangeMax = st.Column<std::optional<double>>(6);
  i.VerifiedAt = st.Column<std::string>(7);
  i.VerifiedUntil = st.Column<std::string>(8);
  i.Note = st.Column<std::string>(9);
  i.Active = st.Column<bool>(10);
  return i;
}

// Binds the thirteen passport fields of a characteristic from parameter `first`.
void BindPassport(sqlite::Statement& st, int first, const Characteristic& c) {
  // Fills parameters first to first + 12 in the order of kUpdatePassport's SET list and of
  // InsertCharacteristic's columns after operation_id. With first = 1, name is parameter 1 and
  // decimals is 13, leaving 14 for the id; with first = 2, operation_id takes parameter 1.
  st.Bind(first, c.Name)
      .Bind(first + 1, c.Unit)
      .Bind(first + 2, c.Nominal)
      .Bind(first + 3, c.LSL)
      .Bind(first + 4, c.USL)
      .Bind(first + 5, c.DataKind)
      .Bind(first + 6, c.SubgroupSize)
      .Bind(first + 7, c.InstrumentID)
      .Bind(first + 8, c.ChartType)
      .Bind(first + 9, c.Active)
      .Bind(first + 10, c.Distribution)
      .Bind(first + 11, c.Number)
      .Bind(first + 12, c.Decimals);
}

// The fourteenth parameter is the row id. UpdatePassport binds it after the thirteen passport
// fields.
constexpr std::string_view kUpdatePassport =
    "UPDATE characteristics SET name = ?, unit = ?, nominal = ?, lsl = ?, usl = ?, data_kind = ?, "
    "subgroup_size = ?, instrument_id = ?, chart_type = ?, active = ?, distribution = ?, number = ?, "
    "decimals = ? WHERE id = ?";

// Runs a statement that addresses one row by the id bound as its only
// parameter, through mustAffect.
util::Status AffectByID(sqlite::Connection& c, std::string_view sql, int64_t id) {
  // MustAffect receives the run's status together with the changed-row count of this connection.
  auto st = c.Prepare(sql);
  if (!st) return st.error();
  util::Status ran = st->Bind(1, id).Run();
  return MustAffect(ran, c.Changes());
}

// Runs an INSERT through wrapConstraint and gives the new row id.
util::Result<int64_t> Insert(sqlite::Connection& c, sqlite::Statement& st) {
  // LastInsertId is read only after a successful run, so a failed insert never yields a stale id.
  if (auto s = WrapConstraint(st.Run()); !s) return s.error();
  return c.LastInsertId();
}

}  // namespace

namespace detail {

// Writes the whole passport of an existing characteristic; operation_id is not part of it and is
// never changed here.
util::Status UpdatePassport(sqlite::Connection& c, const Characteristic& ch) {
  auto st = c.Prepare(kUpdatePassport);
  if (!st) return st.error();
  BindPassport(*st, 1, ch);
  util::Status ran = st->Bind(14, ch.ID).Run();
  return MustAffect(ran, c.Changes());
}

// Ordered by name, then id, so equal names keep a stable order.
util::Result<std::vector<Characteristic>> ListCharacteristics(sqlite::Connection& c, int64_t operationID) {
  auto st = c.Prepare(Select(kCharacteristicColumns, "FROM characteristics WHERE operation_id = ? ORDER BY name, id"));
  if (!st) return st.error();
  st->Bind(1, operationID);
  return ReadRows<Characteristic>(*st, ReadCharacteristic);
}

// operation_id is parameter 1 and the passport follows from parameter 2, fourteen parameters in
// all.
util::Result<int64_t> InsertCharacteristic(sqlite::Connection& c, const Characteristic& ch) {
  auto st = c.Prepare(
      "INSERT INTO characteristics (operation_id, name, unit, nominal, lsl, usl, data_kind, subgroup_size, "
      "instrument_id, chart_type, active, distribution, number, decimals) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!st) return st.error();
  st->Bind(1, ch.OperationID);
  BindPassport(*st, 2, ch);
  return Insert(c, *st);
}

}  // namespace detail

using detail::UpdatePassport;

// An explicit ChartType always wins. Otherwise attribute data gives P, and variable data is chosen
// by subgroup size: 0 or 1 gives XMR, 2 to 9 gives XR, and 10 or more gives XS. For example,
// subgroup 5 with no chart set gives XR.
std::string SuggestedChart(const Characteristic& c) {
  if (!c.ChartType.empty()) return c.ChartType;
  if (c.DataKind == kDataKindAttribute) return "P";
  if (c.SubgroupSize <= 1) return "XMR";
  if (c.SubgroupSize <= 9) return "XR";
  return "XS";
}

// ---- Products ---------------------------------------------------------------

util::Result<std::vector<Product>> SqliteStore::ListProducts() {
  // Lists every product, inactive ones included; only Tree filters on active.
  return WithConn([](sqlite::Connection& c) -> util::Result<std::vector<Product>> {
    auto st = c.Prepare(Select(kProductColumns, "FROM products ORDER BY name, id"));
    if (!st) return st.error();
    return ReadRows<Product>(*st, ReadProduct);
  });
}

// The returned product is the input with the new id. Nothing is read back from the database.
util::Result<Product> SqliteStore::CreateProduct(const Product& p, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&p](sqlite::Connection& c) -> util::Result<Product> {
    auto st = c.Prepare("INSERT INTO products (name, drawing_no, active) VALUES (?, ?, ?)");
    if (!st) return st.error();
    st->BindAll(p.Name, p.DrawingNo, p.Active);
    auto id = Insert(c, *st);
    if (!id) return id.error();
    Product out = p;
    out.ID = *id;
    return out;
  });
}

util::Status SqliteStore::UpdateProduct(const Product& p, const AuditEntry& audit) {
  AuditEntry e = audit;
  // The const audit entry is copied into e, so the row-change wrapper and WithAuditedTx both work
  // on the same mutable entry for this update.
  return WithAuditedTx(e, detail::WithRowChanges(e, "products", p.ID, [&p](sqlite::Connection& c) -> util::Status {
                         auto st = c.Prepare("UPDATE products SET name = ?, drawing_no = ?, active = ? WHERE id = ?");
                         if (!st) return st.error();
                         util::Status ran = st->BindAll(p.Name, p.DrawingNo, p.Active, p.ID).Run();
                         return MustAffect(ran, c.Changes());
                       }));
}

// A missing id is caught by MustAffect, because the delete then changes no row.
util::Status SqliteStore::DeleteProduct(int64_t id, const AuditEntry& audit) {
  AuditEntry e = audit;
  return WithAuditedTx(e, detail::WithRowChanges(e, "products", id, [id](sqlite::Connection& c) {
                         return AffectByID(c, "DELETE FROM products WHERE id = ?", id);
                       }));
}

// ---- Operations -------------------------------------------------------------

util::Result<std::vector<Operation>> SqliteStore::ListOperations(int64_t productID) {
  return WithConn([productID](sqlite::Connection& c) -> util::Result<std::vector<Operation>> {
    // Lists a product's operations, inactive ones included, by name and then id.
    auto st = c.Prepare(Select(kOperationColumns, "FROM operations WHERE product_id = ? ORDER BY name, id"));
    if (!st) return st.error();
    st->Bind(1, productID);
    return ReadRows<Operation>(*st, ReadOperation);
  });
}

// What ReadOne returns when no operation has this id is passed up unchanged.
util::Result<Operation> SqliteStore::GetOperation(int64_t id) {
  return WithConn([id](sqlite::Connection& c) -> util::Result<Operation> {
    auto st = c.Prepare(Select(kOperationColumns, "FROM operations WHERE id = ?"));
    if (!st) return st.error();
    st->Bind(1, id);
    return ReadOne<Operation>(*st, ReadOperation);
  });
}

// The returned operation is the input with the new id. Nothing is read back from the database.
util::Result<Operation> SqliteStore::CreateOperation(const Operation& o, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&o](sqlite::Connection& c) -> util::Result<Operation> {
    auto st = c.Prepare("INSERT INTO operations (product_id, name, workshop, active) VALUES (?, ?, ?, ?)");
    if (!st) return st.error();
    st->BindAll(o.ProductID, o.Name, o.Workshop, o.Active);
    auto id = Insert(c, *st);
    if (!id) return id.error();
    Operation out = o;
    out.ID = *id;
    return out;
  });
}

util::Status SqliteStore::UpdateOperation(const Operation& o, const AuditEntry& audit) {
  AuditEntry e = audit;
  // Only name, workshop and active are updated; product_id stays as stored.
  return WithAuditedTx(e, detail::WithRowChanges(e, "operations", o.ID, [&o](sqlite::Connection& c) -> util::Status {
                         auto st = c.Prepare("UPDATE operations SET name = ?, workshop = ?, active = ? WHERE id = ?");
                         if (!st) return st.error();
                         util::Status ran = st->BindAll(o.Name, o.Workshop, o.Active, o.ID).Run();
                         return MustAffect(ran, c.Changes());
                       }));
}

util::Status SqliteStore::DeleteOperation(int64_t id, const AuditEntry& audit) {
  AuditEntry e = audit;
  // A missing id is caught by MustAffect, because the delete then changes no row.
  return WithAuditedTx(e, detail::WithRowChanges(e, "operations", id, [id](sqlite::Connection& c) {
                         return AffectByID(c, "DELETE FROM operations WHERE id = ?", id);
                       }));
}

// ---- Characteristics --------------------------------------------------------

util::Result<std::vector<Characteristic>> SqliteStore::ListCharacteristics(int64_t operationID) {
  // Runs the shared query on the store's connection.
  return WithConn([operationID](sqlite::Connection& c) -> util::Result<std::vector<Characteristic>> {
    return detail::ListCharacteristics(c, operationID);
  });
}

util::Result<Characteristic> SqliteStore::GetCharacteristic(int64_t id) {
  return WithConn([id](sqlite::Connection& c) -> util::Result<Characteristic> {
    auto st = c.Prepare(Select(kCharacteristicColumns, "FROM characteristics WHERE id = ?"));
    if (!st) return st.error();
    st->Bind(1, id);
    return ReadOne<Characteristic>(*st, ReadCharacteristic);
  });
}

// The returned characteristic is the input with the new id. Nothing is read back from the
// database.
util::Result<Characteristic> SqliteStore::CreateCharacteristic(const Characteristic& ch, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&ch](sqlite::Connection& c) -> util::Result<Characteristic> {
    auto id = detail::InsertCharacteristic(c, ch);
    if (!id) return id.error();
    Characteristic out = ch;
    out.ID = *id;
    return out;
  });
}

// Writes the passport on a plain connection: no transaction, no audit entry and no
// KeepBaselineChart check.
util::Status SqliteStore::UpdateCharacteristic(const Characteristic& ch) {
  return WithConn([&ch](sqlite::Connection& c) { return UpdatePassport(c, ch); });
}

// Runs in one write transaction. It reads the old row, checks the baseline rule against it and
// updates with row changes. It appends the audit entry itself, with details built from the old
// row, and returns the old row.
util::Result<Characteristic> SqliteStore::UpdateCharacteristicReturningOld(
    const Characteristic& ch, AuditEntry audit, const std::function<std::string(const Characteristic&)>& details) {
  return WithWriteTx([&](sqlite::Connection& c) -> util::Result<Characteristic> {
    auto st = c.Prepare(Select(kCharacteristicColumns, "FROM characteristics WHERE id = ?"));
    if (!st) return st.error();
    st->Bind(1, ch.ID);
    auto old = ReadOne<Characteristic>(*st, ReadCharacteristic);
    if (!old) return old.error();
    st->Reset();  // release the read before writing
    // The baseline rule compares the stored row with the new one, so a chart or subgroup change is
    // refused before anything is written.
    if (auto s = detail::KeepBaselineChart(c, *old, ch); !s) return s.error();
    AuditEntry e = audit;
    auto update = detail::WithRowChanges(e, "characteristics", ch.ID,
                                         [&ch](sqlite::Connection& conn) { return UpdatePassport(conn, ch); });
    if (auto s = update(c); !s) return s.error();
    // An empty Action after the update means no audit record is written. details runs only when
    // given, and only then.
    if (!e.Action.empty()) {
      if (details) e.Details = details(*old);
      if (auto s = detail::AppendAudit(c, e); !s) return s.error();
    }
    return old;
  });
}

util::Status SqliteStore::DeleteCharacteristic(int64_t id, const AuditEntry& audit) {
  AuditEntry e = audit;
  // A missing id is caught by MustAffect, because the delete then changes no row.
  return WithAuditedTx(e, detail::WithRowChanges(e, "characteristics", id, [id](sqlite::Connection& c) {
                         return AffectByID(c, "DELETE FROM characteristics WHERE id = ?", id);
                       }));
}

// ---- Instruments ------------------------------------------------------------

util::Result<std::vector<Instrument>> SqliteStore::ListInstruments() {
  return WithConn([](sqlite::Connection& c) -> util::Result<std::vector<Instrument>> {
    // Lists every instrument, inactive ones included, by designation and then id.
    auto st = c.Prepare(Select(kInstrumentColumns, "FROM instruments ORDER BY designation, id"));
    if (!st) return st.error();
    return ReadRows<Instrument>(*st, ReadInstrument);
  });
}

// What ReadOne returns when no instrument has this id is passed up unchanged.
util::Result<Instrument> SqliteStore::GetInstrument(int64_t id) {
  return WithConn([id](sqlite::Connection& c) -> util::Result<Instrument> {
    auto st = c.Prepare(Select(kInstrumentColumns, "FROM instruments WHERE id = ?"));
    if (!st) return st.error();
    st->Bind(1, id);
    return ReadOne<Instrument>(*st, ReadInstrument);
  });
}

// The returned instrument is the input with the new id. Nothing is read back from the database.
util::Result<Instrument> SqliteStore::CreateInstrument(const Instrument& i, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&i](sqlite::Connection& c) -> util::Result<Instrument> {
    auto st = c.Prepare(
        "INSERT INTO instruments (designation, kind, unit, resolution, range_min, range_max, verified_at, "
        "verified_until, note, active) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st) return st.error();
    st->BindAll(i.Designation, i.Kind, i.Unit, i.Resolution, i.RangeMin, i.RangeMax, i.VerifiedAt, i.VerifiedUntil,
                i.Note, i.Active);
    auto id = Insert(c, *st);
    if (!id) return id.error();
    Instrument out = i;
    out.ID = *id;
    return out;
  });
}

util::Status SqliteStore::UpdateInstrument(const Instrument& i, const AuditEntry& audit) {
  AuditEntry e = audit;
  // Every column but id is rewritten from the given instrument, so fields left empty in it are
  // stored empty.
  return WithAuditedTx(
      e, detail::WithRowChanges(e, "instruments", i.ID, [&i](sqlite::Connection& c) -> util::Status {
        auto st = c.Prepare(
            "UPDATE instruments SET designation = ?, kind = ?, unit = ?, resolution = ?, range_min = ?, "
            "range_max = ?, verified_at = ?, verified_until = ?, note = ?, active = ? WHERE id = ?");
        if (!st) return st.error();
        util::Status ran = st->BindAll(i.Designation, i.Kind, i.Unit, i.Resolution, i.RangeMin, i.RangeMax,
                                       i.VerifiedAt, i.VerifiedUntil, i.Note, i.Active, i.ID)
                               .Run();
        return MustAffect(ran, c.Changes());
      }));
}

util::Status SqliteStore::DeleteInstrument(int64_t id, const AuditEntry& audit) {
  AuditEntry e = audit;
  // A missing id is caught by MustAffect, because the delete then changes no row.
  return WithAuditedTx(e, detail::WithRowChanges(e, "instruments", id, [id](sqlite::Connection& c) {
                         return AffectByID(c, "DELETE FROM instruments WHERE id = ?", id);
                       }));
}

// ---- Tree -------------------------------------------------------------------

util::Result<std::vector<TreeProduct>> SqliteStore::Tree() {
  // The three reads share one transaction, so they see a single state of the catalogue. Each reads
  // only active rows of its table; grouping them under their parents is left to AssembleTree.
  return WithTx([](sqlite::Connection& c) -> util::Result<std::vector<TreeProduct>> {
    auto ps = c.Prepare(Select(kProductColumns, "FROM products WHERE active = 1 ORDER BY name, id"));
    if (!ps) return ps.error();
    auto products = ReadRows<Product>(*ps, ReadProduct);
    if (!products) return products.error();

    auto os = c.Prepare(Select(kOperationColumns, "FROM operations WHERE active = 1 ORDER BY name, id"));
    if (!os) return os.error();
    auto operations = ReadRows<Operation>(*os, ReadOperation);
    if (!operations) return operations.error();

    auto cs = c.Prepare(Select(kCharacteristicColumns, "FROM characteristics WHERE active = 1 ORDER BY name, id"));
    if (!cs) return cs.error();
    auto characteristics = ReadRows<Characteristic>(*cs, ReadCharacteristic);
    if (!characteristics) return characteristics.error();

    // The products and operations are moved into AssembleTree, while the characteristics are
    // passed as they are.
    return detail::AssembleTree(std::move(*products), std::move(*operations), *characteristics);
  });
}

}  // namespace store
