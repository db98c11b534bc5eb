// Store: the one open database of the system and every operation on it.
//
// All data lives in one SQLite file. Store owns one connection to it; every
// operation, from any thread, runs on that connection in turn, serialised by
// mu_, which it holds for the whole operation (a transaction holds it until
// commit or rollback). One Store is shared by all request handlers.
//
// Every failure is an error result: its message is given per operation and
// its class, if any, is one of store/errors.h (an error wrapped with %w keeps
// its class). Errors of the database passed "unchanged" carry SQLite's own
// message and no class.
//
// Changes of enterprise data take the audit record that describes them
// (`audit`, an AuditEntry whose Action is empty means "no record") and write
// it in the change's own transaction, so a change is stored with its record
// or not at all. On a create the record's entity id is the new row's id.
// Such a transaction begins with BEGIN IMMEDIATE: it holds the database's
// write lock from its start to its end, so the record's chain position
// (store/audit_chain.h) is taken under a lock that every connection to the
// file respects, not only this process's mu_.
// A record that cannot be inserted while the transaction still stands is
// logged ("аудит: %s %s#%d не записан: %v") and does not undo the change.
//
// The operations of each area (catalogue, users, sessions, protocols, audit,
// backup) are member functions declared here and defined in one .cpp per
// area; they reach the connection only through WithConn()/WithTx() below:
//
//   util::Status Store::DeleteProduct(int64_t id) {
//     return WithConn([&](sqlite::Connection& c) -> util::Status {
//       auto st = c.Prepare("DELETE FROM products WHERE id = ?");
//       if (!st) return st.error();
//       util::Status ran = st->Bind(1, id).Run();
//       return mustAffect(ran, c.changes());
//     });
//   }
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/audit_chain.h"
#include "store/baseline_records.h"
#include "store/errors.h"
#include "store/import_records.h"
#include "store/journal_records.h"
#include "store/records.h"
#include "store/sqlite.h"
#include "util/embedded.h"

namespace store {

namespace detail {
// Appends `e` to the audit chain inside the caller's open write transaction
// (see the audit rule above). Fails only when the transaction itself was
// lost.
util::Status AppendAudit(sqlite::Connection& c, const AuditEntry& e);
// The same, giving the chain's new head; empty when the record was refused
// and logged.
util::Result<std::optional<AuditAnchor>> AppendAuditAnchored(sqlite::Connection& c, const AuditEntry& e);
// Inside the caller's transaction: ErrBaselineKeepsChart when the change
// from `before` to `after` alters the suggested chart or the subgroup size
// of a characteristic that has a baseline in force.
util::Status KeepBaselineChart(sqlite::Connection& c, const Characteristic& before, const Characteristic& after);
}  // namespace detail

// The configuration document row: `found` is false (and `text` empty) when
// no document was ever saved.
struct ConfigDocument {
  std::string Text;
  bool Found = false;
};

class Store {
 public:
  // Opens (creating if missing) the database file at `path` and brings its
  // schema up to date with the built-in migrations. Backslashes in the path
  // are turned into forward slashes; the rest is taken literally as a file
  // name ('?', '#', '%' included), and a missing folder is not created. The
  // connection enforces foreign keys, waits up to 5000 ms for a lock held by
  // another process and keeps its journal in WAL mode (files "<path>-wal"
  // and "<path>-shm" exist while it is open).
  // Failures: "открытие БД %s: %w" (path, cause); a migration failure is
  // returned as the runner gives it (see store/migrate.h), the file closed.
  static util::Result<std::unique_ptr<Store>> Open(const std::string& path);
  // The same with another set of migration scripts in place of the
  // built-in ones (tests: older schema versions, a failing migration).
  static util::Result<std::unique_ptr<Store>> Open(const std::string& path, util::EmbeddedFiles migrations);

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store();  // closes the database if Close() was not called

  // Closes the database, waiting for the running operation to finish.
  // Later operations fail with kClosedText; a second Close() does nothing.
  // Failure: the database's error, unchanged.
  util::Status Close();

  // The path given to Open, unchanged (backslashes not turned).
  const std::string& Path() const { return path_; }

  // The highest applied migration version, 0 when none; 9 after the
  // built-in migrations. Failure: "версия схемы: %w".
  util::Result<int64_t> SchemaVersion();
  // The shape of the schema: one line "<type> <name>: <sql>" per table,
  // index, trigger and view (white space in the SQL collapsed), ordered by
  // type and name. Two databases with equal shapes take the same
  // statements. Failures: the database's error, unchanged.
  util::Result<std::vector<std::string>> SchemaShape();

  // The configuration document (config row 1). No row: found = false, no
  // error. Failures: the database's error, unchanged.
  util::Result<ConfigDocument> LoadJSON();
  // Writes the document into config row 1, inserting the row if missing
  // (one statement). Failures: the database's error, unchanged.
  util::Status SaveJSON(std::string_view text, const AuditEntry& audit = {});

  // ---- Catalogue (catalog.cpp) -------------------------------------------
  // Lists hold active and inactive rows, ordered by name (designation for
  // instruments) in byte order; an empty list is no error. Creates insert
  // the given fields and flag and return the given record with the new id
  // (nothing is read back); a missing parent gives ErrInUse. Updates and
  // deletes address one row by id: no row gives ErrNotFound, a foreign-key
  // refusal ErrInUse. CHECK failures come back as the database gives them.

  util::Result<std::vector<Product>> ListProducts();
  util::Result<Product> CreateProduct(const Product& p, const AuditEntry& audit = {});
  // Sets name, drawing number and flag.
  util::Status UpdateProduct(const Product& p, const AuditEntry& audit = {});
  // Deletes the product with its operations and characteristics; any
  // measurement session under it gives ErrInUse and nothing is deleted.
  util::Status DeleteProduct(int64_t id, const AuditEntry& audit = {});

  util::Result<std::vector<Operation>> ListOperations(int64_t productID);
  // No row: ErrNotFound.
  util::Result<Operation> GetOperation(int64_t id);
  util::Result<Operation> CreateOperation(const Operation& o, const AuditEntry& audit = {});
  // Sets name, workshop and flag; the product link never changes.
  util::Status UpdateOperation(const Operation& o, const AuditEntry& audit = {});
  // Deletes with the characteristics; history under it gives ErrInUse.
  util::Status DeleteOperation(int64_t id, const AuditEntry& audit = {});

  util::Result<std::vector<Characteristic>> ListCharacteristics(int64_t operationID);
  // No row: ErrNotFound.
  util::Result<Characteristic> GetCharacteristic(int64_t id);
  util::Result<Characteristic> CreateCharacteristic(const Characteristic& c, const AuditEntry& audit = {});
  // Sets the passport (name, unit, nominal, lsl, usl, data kind, subgroup
  // size, instrument, chart type, flag); the operation link never changes.
  util::Status UpdateCharacteristic(const Characteristic& c);
  // The same change in one transaction with the read of the row before it;
  // returns that previous state. The audit record's details are
  // details(previous state) when `details` is given. No row: ErrNotFound;
  // any failure changes nothing.
  util::Result<Characteristic> UpdateCharacteristicReturningOld(
      const Characteristic& c, AuditEntry audit = {},
      const std::function<std::string(const Characteristic& before)>& details = nullptr);
  // A characteristic with any measurement session gives ErrInUse; protocols
  // pointing to it keep their rows with the link cleared.
  util::Status DeleteCharacteristic(int64_t id, const AuditEntry& audit = {});

  util::Result<std::vector<Instrument>> ListInstruments();
  // No row: ErrNotFound.
  util::Result<Instrument> GetInstrument(int64_t id);
  util::Result<Instrument> CreateInstrument(const Instrument& i, const AuditEntry& audit = {});
  // Sets all ten fields besides the id.
  util::Status UpdateInstrument(const Instrument& i, const AuditEntry& audit = {});
  // Characteristics using the instrument lose the link.
  util::Status DeleteInstrument(int64_t id, const AuditEntry& audit = {});

  // Active products → their active operations → their active
  // characteristics with the suggested chart, each level ordered by name,
  // read in one transaction (three queries). Inactive records hide their
  // branch. Failures: the database's error, unchanged; no partial tree.
  util::Result<std::vector<TreeProduct>> Tree();

  // ---- Import of measuring-machine files (import.cpp) -------------------

  // In one transaction: refuses with ErrCatalogChanged when the plan's
  // operation no longer has exactly the characteristics the plan expects
  // (every field compared); creates the new characteristics and sets the
  // changed passports, each with its audit record (create or update of
  // "characteristic" with the item's details; the audit's actor); appends
  // each item's cells to its characteristic's draft (opening one for the
  // plan's user when there is none; blank cells at the end of the draft
  // dropped first) and gives a draft without a batch number the item's;
  // then appends `audit`. Any failure changes nothing.
  util::Result<ImportOutcome> ApplyImport(const ImportPlan& plan, const AuditEntry& audit);

  // ---- Users (users.cpp) -------------------------------------------------
  // The guarded operations never leave the system without an active
  // administrator once it has one: changing or deleting the last one gives
  // ErrLastAdmin and changes nothing.

  // All users, ordered by name.
  util::Result<std::vector<User>> ListUsers();
  // No row: ErrNotFound.
  util::Result<User> GetUser(int64_t id);
  // A role outside the three fails on the CHECK rule (no class).
  util::Result<User> CreateUser(const User& u, const AuditEntry& audit = {});
  // Sets name, role and flag, in one transaction with the guard. Deactivating
  // a user ends his sign-in sessions (reactivation does not bring them
  // back). No row: ErrNotFound.
  util::Status UpdateUserGuarded(const User& u, const AuditEntry& audit = {});
  // Deletes in one transaction with the guard, and the user's sign-in
  // sessions with him; sessions and protocols keep their rows with the user
  // link cleared. No row: ErrNotFound.
  util::Status DeleteUserGuarded(int64_t id, const AuditEntry& audit = {});
  util::Result<int64_t> CountUsers();
  // Users with role "admin" and the active flag.
  util::Result<int64_t> CountActiveAdmins();

  // ---- Secrets and sign-in sessions (auth_sessions.cpp) -----------------

  // The user's stored secret hash, empty when none is set. No user:
  // ErrNotFound.
  util::Result<std::string> UserSecretHash(int64_t userID);
  // Stores the hash as given (empty resets the secret) and ends every
  // sign-in session of the user: sessions opened with the old secret do not
  // outlive it. No user: ErrNotFound.
  util::Status SetUserSecret(int64_t userID, std::string_view hash, const AuditEntry& audit = {});
  // Sessions are kept by the hash of their token (auth::TokenHash), never by
  // the token itself, so neither the file nor a backup holds a live token.
  //
  // Stores a session valid up to and including the second of `expires`
  // (written as UTC text). A user id that does not exist gives ErrInUse.
  util::Status CreateAuthSession(std::string_view tokenHash, int64_t userID, std::time_t expires,
                                 const AuditEntry& audit = {});
  // The user of the live session with this token hash, with his stored
  // flag. Removes every expired session first (a failure of that is
  // ignored). No live session: ErrNotFound.
  util::Result<User> SessionUser(std::string_view tokenHash);
  // The same, as seen at the moment `now`.
  util::Result<User> SessionUser(std::string_view tokenHash, std::time_t now);
  // Deleting a session that does not exist is no error.
  util::Status DeleteAuthSession(std::string_view tokenHash, const AuditEntry& audit = {});

  // ---- Measurement sessions and process events (sessions.cpp) -----------
  // At most one draft per characteristic (the database's unique rule); only
  // a draft's cells and batch number change; "done" is final.

  // The characteristic's draft (the newest, were there several). None:
  // ErrNotFound.
  util::Result<Session> DraftByCharacteristic(int64_t characteristicID);
  // Opens a draft, or returns the characteristic's existing one unchanged
  // (a double click or two terminals end on one draft). A characteristic
  // that does not exist gives ErrInUse.
  util::Result<Session> CreateSession(int64_t characteristicID, std::optional<int64_t> userID);
  // Replaces a draft's cells and batch number. Not a draft or no such
  // session: ErrNotFound, nothing changed.
  util::Status UpdateDraft(int64_t sessionID, const std::vector<std::string>& cells, std::string_view batchNo);
  // Makes a draft "done". Not a draft or no such session: ErrNotFound.
  util::Status CompleteSession(int64_t sessionID);
  // Attaches an event to a draft and returns it as stored. No session:
  // ErrNotFound; a finished one: ErrInUse ("…: сессия завершена — событие
  // добавить нельзя").
  util::Result<SessionEvent> AddEvent(const SessionEvent& e, const AuditEntry& audit = {});
  // The session's events by point index, then in the order added.
  util::Result<std::vector<SessionEvent>> ListEvents(int64_t sessionID);
  // Whatever the session's state. No such event: ErrNotFound.
  util::Status DeleteEvent(int64_t eventID, const AuditEntry& audit = {});

  // ---- Protocol journal (protocols.cpp) ----------------------------------
  // Protocols are never edited or deleted: only their three voiding fields
  // change.

  // Stores a new protocol and returns it with id, kind (from the snapshot's
  // "chartType" when empty: "GRR" in any case is MSA, else SPC) and
  // creation time. A taken number: ErrDuplicateNo ("…: <number>"), nothing
  // stored; a link to a missing row: ErrInUse.
  // With `stampAnchor`, once the protocol's own audit record is appended the
  // snapshot is replaced, in the same transaction, by stampAnchor(the chain's
  // head after that record), and the returned protocol carries it (a record
  // refused and logged leaves the snapshot as given).
  util::Result<Protocol> CreateProtocol(const Protocol& p, const AuditEntry& audit = {},
                                        const std::function<std::string(const AuditAnchor&)>& stampAnchor = nullptr);
  // Journal rows, newest first. from/to bound the creation time (a 10-byte
  // date covers its whole day), kind (trimmed) selects one kind; search
  // (trimmed) is a LIKE pattern body ("%" and "_" are wildcards) matched
  // against number, parameter, part, operator and batch without regard to
  // letter case, Cyrillic included. limit 1..500, otherwise 200.
  util::Result<std::vector<ProtocolSummary>> ListProtocols(std::string_view search, std::string_view from,
                                                           std::string_view to, std::string_view kind, int64_t limit);
  // No row: ErrNotFound.
  util::Result<Protocol> GetProtocol(int64_t id);
  // Marks the protocol voided now by the trimmed actor with the trimmed
  // reason (replacing an earlier voiding). Blank reason:
  // ErrVoidReasonRequired; no row: ErrNotFound.
  util::Status VoidProtocol(int64_t id, std::string_view actor, std::string_view reason, const AuditEntry& audit = {});
  // Clears the voiding fields (a protocol in force stays so). No row:
  // ErrNotFound.
  util::Status UnvoidProtocol(int64_t id, const AuditEntry& audit = {});
  // The period summary under the journal filter, read in one transaction.
  // Failure: "сводка за период: %w".
  util::Result<ProtocolSummaryReport> SummarizeProtocols(std::string_view from, std::string_view to,
                                                         std::string_view kind);

  // ---- Baselines (baselines.cpp) -----------------------------------------
  // At most one baseline in force per characteristic (the database's unique
  // rule); a baseline changes only when it is retired. A characteristic with
  // baselines cannot be deleted (ErrInUse), and while one is in force its
  // chart type and subgroup size stay (UpdateCharacteristicReturningOld
  // gives ErrBaselineKeepsChart).

  // Stores a new baseline (id and creation time from the database) and
  // returns it as stored. No such characteristic: ErrNotFound; its chart
  // (suggestedChart) or, but for "NP", its subgroup size other than the
  // baseline's: ErrBaselineChart; one in force already: ErrBaselineInForce.
  util::Result<Baseline> CreateBaseline(const Baseline& b, const AuditEntry& audit = {});
  // The characteristic's baselines, newest first; none is no error.
  util::Result<std::vector<Baseline>> ListBaselines(int64_t characteristicID);
  // No row: ErrNotFound.
  util::Result<Baseline> GetBaseline(int64_t id);
  // Retires a baseline in force now, by the actor with the reason, and
  // returns it as stored. No row: ErrNotFound; retired already:
  // ErrBaselineRetired.
  util::Result<Baseline> RetireBaseline(int64_t id, std::string_view actor, std::string_view reason,
                                        const AuditEntry& audit = {});

  // ---- Backup (backup.cpp) -----------------------------------------------

  // Writes a consistent, compacted copy of the whole database as of now into
  // the destination file (VACUUM INTO on a read-only connection of its own,
  // so other operations go on meanwhile), replacing an existing file and
  // creating missing folders.
  // Failures: "резервная копия: пустой путь назначения", "резервная копия:
  // каталог %s: %w", "резервная копия: не освободить %s: %w", "резервная
  // копия %s: %w".
  util::Status Backup(const std::string& destination);

  // ---- Audit log (audit.cpp) ---------------------------------------------

  // Appends actor, action, entity, entity id, details, changes and reason
  // as the next record of the chain (in a transaction of its own, BEGIN
  // IMMEDIATE); the id, the time and the position come from the database
  // (e.ID and e.CreatedAt are not used). Failures: the database's error,
  // unchanged.
  util::Status AddAudit(const AuditEntry& e);
  // Entries newest first: only of `entity` when it is not empty, only with
  // ids below `beforeID` when it is 1 or more; at most `limit` entries when
  // it is 1..500, otherwise 200. Failures: the database's error, unchanged.
  util::Result<std::vector<AuditEntry>> ListAudit(std::string_view entity, int64_t limit, int64_t beforeID);

  // Recomputes the whole audit chain and compares it with the anchors the
  // stored protocols carry and with `paper` (anchors read off printed
  // protocols). Runs on a read-only connection of its own (a consistent view
  // as of its start; other operations go on meanwhile) when the database is
  // a file. The one check the endpoint and the program's self-check share.
  // Failures: "проверка журнала аудита: %w".
  util::Result<AuditVerification> VerifyAuditChain(std::vector<AuditAnchor> paper = {});
  // The chain's head; empty while the log is empty. Failures: the
  // database's error, unchanged.
  util::Result<std::optional<AuditAnchor>> AuditHead();

  // ---- Service marks (meta.cpp) ------------------------------------------

  // The value under the key; a key never stored gives "" and no error.
  util::Result<std::string> GetMeta(std::string_view key);
  // Stores the value, replacing the previous one (one statement).
  util::Status SetMeta(std::string_view key, std::string_view value);
  // The same with its audit record, in one transaction.
  util::Status SetMeta(std::string_view key, std::string_view value, const AuditEntry& audit);

 private:
  Store(std::string path, sqlite::Connection conn) : path_(std::move(path)), conn_(std::move(conn)) {}

  // Runs f(sqlite::Connection&) under mu_ and returns its result, which must
  // be a util::Result<T> or util::Status; after Close() it returns
  // kClosedText without calling f. f must finish every Statement it makes
  // and must not call another Store operation (mu_ is not recursive).
  template <class F>
  auto WithConn(F&& f) -> std::invoke_result_t<F&, sqlite::Connection&>;

  // WithConn inside a transaction: committed when f succeeds, rolled back
  // when f fails; a failed BEGIN or COMMIT is returned unchanged.
  template <class F>
  auto WithTx(F&& f) -> std::invoke_result_t<F&, sqlite::Connection&>;

  // WithTx, with `audit` (when its action is set) appended after f succeeds
  // and before the commit. Its entity id, when 0, is the ID of f's result
  // (the new row of a create).
  template <class F>
  auto WithAuditedTx(const AuditEntry& audit, F&& f) -> std::invoke_result_t<F&, sqlite::Connection&>;

  // WithTx with BEGIN IMMEDIATE: the write lock held from the start (every
  // transaction that appends to the audit chain).
  template <class F>
  auto WithWriteTx(F&& f) -> std::invoke_result_t<F&, sqlite::Connection&>;

  friend struct StoreTestAccess;  // tests reach the connection through it

  const std::string path_;
  std::mutex mu_;
  sqlite::Connection conn_;  // guarded by mu_; closed after Close()
};

template <class F>
auto Store::WithConn(F&& f) -> std::invoke_result_t<F&, sqlite::Connection&> {
  std::lock_guard<std::mutex> lock(mu_);
  if (!conn_.IsOpen()) return util::Error(std::string(kClosedText));
  return f(conn_);
}

template <class F>
auto Store::WithTx(F&& f) -> std::invoke_result_t<F&, sqlite::Connection&> {
  using R = std::invoke_result_t<F&, sqlite::Connection&>;
  return WithConn([&f](sqlite::Connection& conn) -> R {
    auto tx = sqlite::Transaction::Begin(conn);
    if (!tx) return tx.error();
    R result = f(conn);
    if (!result.ok()) return result;  // the guard rolls back
    if (auto s = tx->Commit(); !s) return s.error();
    return result;
  });
}

template <class F>
auto Store::WithWriteTx(F&& f) -> std::invoke_result_t<F&, sqlite::Connection&> {
  using R = std::invoke_result_t<F&, sqlite::Connection&>;
  return WithConn([&f](sqlite::Connection& conn) -> R {
    auto tx = sqlite::Transaction::Begin(conn, sqlite::TxLock::Immediate);
    if (!tx) return tx.error();
    R result = f(conn);
    if (!result.ok()) return result;  // the guard rolls back
    if (auto s = tx->Commit(); !s) return s.error();
    return result;
  });
}

template <class F>
auto Store::WithAuditedTx(const AuditEntry& audit, F&& f) -> std::invoke_result_t<F&, sqlite::Connection&> {
  using R = std::invoke_result_t<F&, sqlite::Connection&>;
  if (audit.Action.empty()) return WithTx(std::forward<F>(f));
  return WithWriteTx([&](sqlite::Connection& conn) -> R {
    R result = f(conn);
    if (!result.ok() || audit.Action.empty()) return result;
    AuditEntry e = audit;
    if constexpr (requires { result->ID; }) {
      if (e.EntityID == 0) e.EntityID = result->ID;
    }
    if (auto st = detail::AppendAudit(conn, e); !st) return st.error();
    return result;
  });
}

}  // namespace store
