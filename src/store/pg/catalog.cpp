// The catalogue: products, operations, characteristics, instruments and the
// tree, as the file store keeps them (same answers, texts and audit records).
#include "store/pg/changes.h"
#include "store/pg/constraint.h"
#include "store/pg/passports.h"
#include "store/pg/pg_store.h"
#include "store/pg/reals.h"
#include "store/tree.h"

namespace store {

namespace {

// Each Read* function reads columns by their position in these lists, so adding or reordering a
// column means changing the matching reader as well.
constexpr std::string_view kProductColumns = "id, name, drawing_no, active";
constexpr std::string_view kOperationColumns = "id, product_id, name, workshop, active";
constexpr std::string_view kInstrumentColumns =
    "id, designation, kind, unit, resolution, range_min, range_max, verified_at, verified_until, note, active";

// Joins the column list and the rest of the statement with a space, e.g. Select("id", "FROM t")
// gives "SELECT id FROM t".
std::string Select(std::string_view columns, std::string_view rest) {
  std::string sql = "SELECT ";
  sql += columns;
  sql += ' ';
  sql += rest;
  return sql;
}

// Flags are kept as 0/1.
int64_t FlagValue(bool on) { return on ? 1 : 0; }

// Indexes 0 to 3 follow kProductColumns; active is read back with Flag, matching the 0/1 that
// FlagValue writes.
Product ReadProduct(pg::RowReader& r) { return Product{r.Int(0), r.Text(1), r.Text(2), r.Flag(3)}; }

Operation ReadOperation(pg::RowReader& r) { return Operation{r.Int(0), r.Int(1), r.Text(2), r.Text(3), r.Flag(4)}; }

// Each index follows kInstrumentColumns; resolution and both range bounds may be absent and are
// read as optional reals, while verified_at and verified_until stay texts.
Instrument ReadInstrument(pg::RowReader& r) {
  Instrument i;
  i.ID = r.Int(0);
  i.Designation = r.Text(1);
  i.Kind = r.Text(2);
  i.Unit = r.Text(3);
  i.Resolution = r.OptionalReal(4);
  i.RangeMin = r.OptionalReal(5);
  i.RangeMax = r.OptionalReal(6);
  i.VerifiedAt = r.Text(7);
  i.VerifiedUntil = r.Text(8);
  i.Note = r.Text(9);
  i.Active = r.Flag(10);
  return i;
}

// Every row of the statement read with read(RowReader&).
template <class T, class F, class... A>
util::Result<std::vector<T>> ReadList(pg::Connection& c, const std::string& sql, F read, const A&... params) {
  // Parameters bind in order as $1, $2, …; an error is passed on as it is, without WrapConstraint,
  // since in this file only SELECTs come through here.
  auto rows = c.QueryValues(sql, params...);
  if (!rows) return rows.error();
  return pg::ReadAll<T>(*rows, read);
}

// The one row of the statement; none: ErrNotFound.
template <class T, class F, class... A>
util::Result<T> ReadOne(pg::Connection& c, const std::string& sql, F read, const A&... params) {
  auto list = ReadList<T>(c, sql, read, params...);
  if (!list) return list.error();
  // Only the first row is kept; the statements here select by primary key, so at most one row is
  // expected.
  if (list->empty()) return ErrNotFound;
  return std::move(list->front());
}

// An INSERT … RETURNING id: the new row's id.
template <class... A>
util::Result<int64_t> Insert(pg::Connection& c, std::string_view sql, const A&... params) {
  auto rows = c.QueryValues(sql, params...);
  // A foreign-key refusal, such as an operation whose product_id names no product, is reworded to
  // the file store's text.
  if (!rows) return pg::WrapConstraint(rows.error());
  // Row 0, column 0 is the id named by RETURNING id.
  return rows->template Get<int64_t>(0, 0);
}

// A statement that addresses one row by the id bound as its only parameter.
util::Status AffectByID(pg::Connection& c, std::string_view sql, int64_t id) {
  // Through MustAffect an id that matches no row fails with ErrNotFound instead of succeeding
  // silently.
  return pg::MustAffect(c.QueryValues(sql, id));
}

}  // namespace

// ---- Products ---------------------------------------------------------------

util::Result<std::vector<Product>> PgStore::ListProducts() {
  return WithConn([](pg::Connection& c) {
    // The id breaks ties, so products with equal names still come out in a stable order.
    return ReadList<Product>(c, Select(kProductColumns, "FROM products ORDER BY name, id"), ReadProduct);
  });
}

util::Result<Product> PgStore::CreateProduct(const Product& p, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&p](pg::Connection& c) -> util::Result<Product> {
    auto id = Insert(c, "INSERT INTO products (name, drawing_no, active) VALUES ($1, $2, $3) RETURNING id", p.Name,
                     p.DrawingNo, FlagValue(p.Active));
    if (!id) return id.error();
    // The answer is the input with only ID filled in from RETURNING; nothing else is read back.
    Product out = p;
    out.ID = *id;
    return out;
  });
}

util::Status PgStore::UpdateProduct(const Product& p, const AuditEntry& audit) {
  // Copied because WithRowChanges keeps a reference to this entry and writes the before/after JSON
  // into its Changes; WithAuditedTx is given the same copy, so it sees those changes.
  AuditEntry e = audit;
  return WithAuditedTx(
      e, pg::WithRowChanges(e, "products", p.ID, [&p](pg::Connection& c) {
        return pg::MustAffect(c.QueryValues("UPDATE products SET name = $1, drawing_no = $2, active = $3 WHERE id = $4",
                                            p.Name, p.DrawingNo, FlagValue(p.Active), p.ID));
      }));
}

util::Status PgStore::DeleteProduct(int64_t id, const AuditEntry& audit) {
  AuditEntry e = audit;
  // The after-read finds no row and gives "", so the changes are computed against an empty after
  // state.
  return WithAuditedTx(e, pg::WithRowChanges(e, "products", id, [id](pg::Connection& c) {
                         return AffectByID(c, "DELETE FROM products WHERE id = $1", id);
                       }));
}

// ---- Operations -------------------------------------------------------------

util::Result<std::vector<Operation>> PgStore::ListOperations(int64_t productID) {
  return WithConn([productID](pg::Connection& c) {
    // Only the operations of this product; a product id that does not exist gives an empty list,
    // not ErrNotFound.
    return ReadList<Operation>(c, Select(kOperationColumns, "FROM operations WHERE product_id = $1 ORDER BY name, id"),
                               ReadOperation, productID);
  });
}

util::Result<Operation> PgStore::GetOperation(int64_t id) {
  return WithConn([id](pg::Connection& c) {
    // ReadOne answers ErrNotFound when no operation has this id.
    return ReadOne<Operation>(c, Select(kOperationColumns, "FROM operations WHERE id = $1"), ReadOperation, id);
  });
}

util::Result<Operation> PgStore::CreateOperation(const Operation& o, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&o](pg::Connection& c) -> util::Result<Operation> {
    auto id = Insert(c,
                     "INSERT INTO operations (product_id, name, workshop, active) VALUES ($1, $2, $3, $4) RETURNING id",
                     o.ProductID, o.Name, o.Workshop, FlagValue(o.Active));
    if (!id) return id.error();
    Operation out = o;
    out.ID = *id;
    return out;
  });
}

util::Status PgStore::UpdateOperation(const Operation& o, const AuditEntry& audit) {
  AuditEntry e = audit;
  return WithAuditedTx(
      e, pg::WithRowChanges(e, "operations", o.ID, [&o](pg::Connection& c) {
        // product_id is not in the SET list: an operation stays under the product it was created
        // with, whatever o.ProductID holds.
        return pg::MustAffect(c.QueryValues("UPDATE operations SET name = $1, workshop = $2, active = $3 WHERE id = $4",
                                            o.Name, o.Workshop, FlagValue(o.Active), o.ID));
      }));
}

util::Status PgStore::DeleteOperation(int64_t id, const AuditEntry& audit) {
  AuditEntry e = audit;
  return WithAuditedTx(e, pg::WithRowChanges(e, "operations", id, [id](pg::Connection& c) {
                         return AffectByID(c, "DELETE FROM operations WHERE id = $1", id);
                       }));
}

// ---- Characteristics --------------------------------------------------------

util::Result<std::vector<Characteristic>> PgStore::ListCharacteristics(int64_t operationID) {
  // Characteristics are read and written through the pg helpers of passports.h rather than the
  // local templates.
  return WithConn([operationID](pg::Connection& c) { return pg::ListCharacteristics(c, operationID); });
}

util::Result<Characteristic> PgStore::GetCharacteristic(int64_t id) {
  return WithConn([id](pg::Connection& c) { return pg::CharacteristicByID(c, id); });
}

util::Result<Characteristic> PgStore::CreateCharacteristic(const Characteristic& ch, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&ch](pg::Connection& c) -> util::Result<Characteristic> {
    auto id = pg::InsertCharacteristic(c, ch);
    if (!id) return id.error();
    Characteristic out = ch;
    out.ID = *id;
    return out;
  });
}

util::Status PgStore::UpdateCharacteristic(const Characteristic& ch) {
  // Unlike the other updates, no audit entry is taken and no row changes are recorded.
  return WithConn([&ch](pg::Connection& c) { return pg::UpdatePassport(c, ch); });
}

util::Result<Characteristic> PgStore::UpdateCharacteristicReturningOld(
    const Characteristic& ch, AuditEntry audit, const std::function<std::string(const Characteristic&)>& details) {
  // The audit is appended by hand inside WithTx because its Details are built from the old row,
  // known only after the locked read.
  return WithTx([&](pg::Connection& c) -> util::Result<Characteristic> {
    // The row stays locked to the commit: the state returned as old is the
    // one this change replaces, whichever instance changes it next.
    auto old = pg::CharacteristicByID(c, ch.ID, pg::RowLock::ForWrite);
    if (!old) return old.error();
    // Runs before the update, so it sees both the stored passport and the new one.
    if (auto s = pg::KeepBaselineChart(c, *old, ch); !s) return s.error();
    AuditEntry e = audit;
    auto update = pg::WithRowChanges(e, "characteristics", ch.ID,
                                     [&ch](pg::Connection& conn) { return pg::UpdatePassport(conn, ch); });
    if (auto s = update(c); !s) return s.error();
    // An empty Action means no audit is wanted: WithRowChanges then skips its reads as well, and
    // nothing is appended.
    if (!e.Action.empty()) {
      // details is optional; when given, it turns the replaced state into the audit's Details
      // text.
      if (details) e.Details = details(*old);
      if (auto s = pg::AppendAudit(c, e); !s) return s.error();
    }
    // The caller gets the state before the update, not ch.
    return old;
  });
}

util::Status PgStore::DeleteCharacteristic(int64_t id, const AuditEntry& audit) {
  AuditEntry e = audit;
  return WithAuditedTx(e, pg::WithRowChanges(e, "characteristics", id, [id](pg::Connection& c) {
                         return AffectByID(c, "DELETE FROM characteristics WHERE id = $1", id);
                       }));
}

// ---- Instruments ------------------------------------------------------------

util::Result<std::vector<Instrument>> PgStore::ListInstruments() {
  return WithConn([](pg::Connection& c) {
    return ReadList<Instrument>(c, Select(kInstrumentColumns, "FROM instruments ORDER BY designation, id"),
                                ReadInstrument);
  });
}

util::Result<Instrument> PgStore::GetInstrument(int64_t id) {
  return WithConn([id](pg::Connection& c) {
    return ReadOne<Instrument>(c, Select(kInstrumentColumns, "FROM instruments WHERE id = $1"), ReadInstrument, id);
  });
}

util::Result<Instrument> PgStore::CreateInstrument(const Instrument& i, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&i](pg::Connection& c) -> util::Result<Instrument> {
    // AsStoredReal gives each optional real its parameter form; $1 to $10 follow the column list
    // in order.
    auto id = Insert(c,
                     "INSERT INTO instruments (designation, kind, unit, resolution, range_min, range_max, verified_at, "
                     "verified_until, note, active) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) RETURNING id",
                     i.Designation, i.Kind, i.Unit, pg::AsStoredReal(i.Resolution), pg::AsStoredReal(i.RangeMin),
                     pg::AsStoredReal(i.RangeMax), i.VerifiedAt, i.VerifiedUntil, i.Note, FlagValue(i.Active));
    if (!id) return id.error();
    Instrument out = i;
    out.ID = *id;
    return out;
  });
}

util::Status PgStore::UpdateInstrument(const Instrument& i, const AuditEntry& audit) {
  AuditEntry e = audit;
  return WithAuditedTx(
      e, pg::WithRowChanges(e, "instruments", i.ID, [&i](pg::Connection& c) {
        // Eleven parameters: the ten columns in the order of the SET list, then the id as $11 for
        // WHERE.
        return pg::MustAffect(c.QueryValues(
            "UPDATE instruments SET designation = $1, kind = $2, unit = $3, resolution = $4, "
            "range_min = $5, range_max = $6, verified_at = $7, verified_until = $8, note = $9, "
            "active = $10 WHERE id = $11",
            i.Designation, i.Kind, i.Unit, pg::AsStoredReal(i.Resolution), pg::AsStoredReal(i.RangeMin),
            pg::AsStoredReal(i.RangeMax), i.VerifiedAt, i.VerifiedUntil, i.Note, FlagValue(i.Active), i.ID));
      }));
}

util::Status PgStore::DeleteInstrument(int64_t id, const AuditEntry& audit) {
  AuditEntry e = audit;
  return WithAuditedTx(e, pg::WithRowChanges(e, "instruments", id, [id](pg::Connection& c) {
                         return AffectByID(c, "DELETE FROM instruments WHERE id = $1", id);
                       }));
}

// ---- Tree -------------------------------------------------------------------

util::Result<std::vector<TreeProduct>> PgStore::Tree() {
  return WithConn([](pg::Connection& c) -> util::Result<std::vector<TreeProduct>> {
    // One snapshot for the three reads, as the file store's transaction.
    auto tx = pg::Transaction::Begin(c, pg::Isolation::RepeatableRead);
    if (!tx) return tx.error();
    // Only the active flag is checked here, so an active operation under an inactive product is
    // read too and left to AssembleTree.
    auto products = ReadList<Product>(c, Select(kProductColumns, "FROM products WHERE active = 1 ORDER BY name, id"),
                                      ReadProduct);
    if (!products) return products.error();
    auto operations = ReadList<Operation>(
        c, Select(kOperationColumns, "FROM operations WHERE active = 1 ORDER BY name, id"), ReadOperation);
    if (!operations) return operations.error();
    auto characteristics = ReadList<Characteristic>(
        c, Select(pg::kCharacteristicColumns, "FROM characteristics WHERE active = 1 ORDER BY name, id"),
        pg::ReadCharacteristic);
    if (!characteristics) return characteristics.error();
    // A failed commit drops the reads already made instead of building a tree from them.
    if (auto s = tx->Commit(); !s) return s.error();

    // The tree is assembled after the commit, so the transaction is not held open while it is
    // built.
    return detail::AssembleTree(std::move(*products), std::move(*operations), *characteristics);
  });
}

}  // namespace store
