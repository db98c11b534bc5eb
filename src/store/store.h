// Store: the system's database and every operation on it.
//
// Two stores answer this interface: SqliteStore (store/sqlite_store.h), one
// file and the default, and PgStore (store/pg/pg_store.h), a PostgreSQL
// database shared by several instances of the program. Open() picks one by
// the database setting. Both give the same answers, texts and error classes;
// what differs is said at the operation.
//
// Every failure is an error result: its message is given per operation and
// its class, if any, is one of store/errors.h (an error wrapped with %w keeps
// its class). Errors of the database passed "unchanged" carry the database's
// own message and no class.
//
// Changes of enterprise data take the audit record that describes them
// (`audit`, an AuditEntry whose Action is empty means "no record") and write
// it in the change's own transaction, so a change is stored with its record
// or not at all. On a create the record's entity id is the new row's id.
// The record's chain position (store/audit_chain.h) is taken under a lock
// that every writer of the database respects, not only this process.
// A record that cannot be inserted while the transaction still stands is
// logged ("аудит: %s %s#%d не записан: %v") and does not undo the change.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/audit_chain.h"
#include "store/baseline_records.h"
#include "store/errors.h"
#include "store/import_records.h"
#include "store/journal_records.h"
#include "store/records.h"
#include "util/embedded.h"

namespace store {

// The configuration document row: `found` is false (and `text` empty) when
// no document was ever saved.
struct ConfigDocument {
  std::string Text;
  bool Found = false;
};

// True when the database setting names a PostgreSQL database (a libpq
// connection string "postgresql://…" or "postgres://…") rather than a file.
bool IsPostgresSetting(std::string_view dbSetting);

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
  // (A PostgreSQL connection string in place of the path opens PgStore:
  // see store/pg/pg_store.h.)
  // The same with another set of migration scripts in place of the
  // built-in ones (tests: older schema versions, a failing migration).
  static util::Result<std::unique_ptr<Store>> Open(const std::string& path, util::EmbeddedFiles migrations);

  Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  virtual ~Store() = default;

  // Closes the database, waiting for the running operation to finish.
  // Later operations fail with kClosedText; a second Close() does nothing.
  // Failure: the database's error, unchanged.
  virtual util::Status Close() = 0;

  // The path given to Open, unchanged (backslashes not turned).
  virtual const std::string& Path() const = 0;
  // True for the file store: its backup and restore are the program's own;
  // a database server's are the server's business.
  virtual bool IsFile() const = 0;
  // Whether the database answers now (a lost connection is made again
  // first). Failures: the database's, of class ErrUnavailable when it cannot
  // be reached.
  virtual util::Status Ping() = 0;

  // The highest applied migration version, 0 when none; 9 after the
  // built-in migrations. Failure: "версия схемы: %w".
  virtual util::Result<int64_t> SchemaVersion() = 0;
  // The shape of the schema: one line "<type> <name>: <sql>" per table,
  // index, trigger and view (white space in the SQL collapsed), ordered by
  // type and name. Two databases with equal shapes take the same
  // statements. Failures: the database's error, unchanged.
  virtual util::Result<std::vector<std::string>> SchemaShape() = 0;

  // The configuration document (config row 1). No row: found = false, no
  // error. Failures: the database's error, unchanged.
  virtual util::Result<ConfigDocument> LoadJSON() = 0;
  // Writes the document into config row 1, inserting the row if missing
  // (one statement). Failures: the database's error, unchanged.
  virtual util::Status SaveJSON(std::string_view text, const AuditEntry& audit = {}) = 0;
  // Replaces the document by change(the stored one) in one transaction that
  // holds the document's row from the read to the write, so that no other
  // writer, in this process or another, changes it in between (the draw of
  // a protocol number); returns the text stored. A failure of change stores
  // nothing and is returned unchanged. Failures: the database's, unchanged.
  virtual util::Result<std::string> UpdateJSON(
      const std::function<util::Result<std::string>(const ConfigDocument& stored)>& change) = 0;
  // A stamp of the stored document that changes with every save, when other
  // instances of the program may save it too (so that a cached copy is
  // checked against it before use); empty when only this process writes
  // the database. Failures: the database's, unchanged.
  virtual util::Result<std::optional<int64_t>> ConfigVersion() = 0;

  // ---- Catalogue (catalog.cpp) -------------------------------------------
  // Lists hold active and inactive rows, ordered by name (designation for
  // instruments) in byte order; an empty list is no error. Creates insert
  // the given fields and flag and return the given record with the new id
  // (nothing is read back); a missing parent gives ErrInUse. Updates and
  // deletes address one row by id: no row gives ErrNotFound, a foreign-key
  // refusal ErrInUse. CHECK failures come back as the database gives them.

  virtual util::Result<std::vector<Product>> ListProducts() = 0;
  virtual util::Result<Product> CreateProduct(const Product& p, const AuditEntry& audit = {}) = 0;
  // Sets name, drawing number and flag.
  virtual util::Status UpdateProduct(const Product& p, const AuditEntry& audit = {}) = 0;
  // Deletes the product with its operations and characteristics; any
  // measurement session under it gives ErrInUse and nothing is deleted.
  virtual util::Status DeleteProduct(int64_t id, const AuditEntry& audit = {}) = 0;

  virtual util::Result<std::vector<Operation>> ListOperations(int64_t productID) = 0;
  // No row: ErrNotFound.
  virtual util::Result<Operation> GetOperation(int64_t id) = 0;
  virtual util::Result<Operation> CreateOperation(const Operation& o, const AuditEntry& audit = {}) = 0;
  // Sets name, workshop and flag; the product link never changes.
  virtual util::Status UpdateOperation(const Operation& o, const AuditEntry& audit = {}) = 0;
  // Deletes with the characteristics; history under it gives ErrInUse.
  virtual util::Status DeleteOperation(int64_t id, const AuditEntry& audit = {}) = 0;

  virtual util::Result<std::vector<Characteristic>> ListCharacteristics(int64_t operationID) = 0;
  // No row: ErrNotFound.
  virtual util::Result<Characteristic> GetCharacteristic(int64_t id) = 0;
  virtual util::Result<Characteristic> CreateCharacteristic(const Characteristic& c, const AuditEntry& audit = {}) = 0;
  // Sets the passport (name, unit, nominal, lsl, usl, data kind, subgroup
  // size, instrument, chart type, flag); the operation link never changes.
  virtual util::Status UpdateCharacteristic(const Characteristic& c) = 0;
  // The same change in one transaction with the read of the row before it;
  // returns that previous state. The audit record's details are
  // details(previous state) when `details` is given. No row: ErrNotFound;
  // any failure changes nothing.
  virtual util::Result<Characteristic> UpdateCharacteristicReturningOld(
      const Characteristic& c, AuditEntry audit = {},
      const std::function<std::string(const Characteristic& before)>& details = nullptr) = 0;
  // A characteristic with any measurement session gives ErrInUse; protocols
  // pointing to it keep their rows with the link cleared.
  virtual util::Status DeleteCharacteristic(int64_t id, const AuditEntry& audit = {}) = 0;

  virtual util::Result<std::vector<Instrument>> ListInstruments() = 0;
  // No row: ErrNotFound.
  virtual util::Result<Instrument> GetInstrument(int64_t id) = 0;
  virtual util::Result<Instrument> CreateInstrument(const Instrument& i, const AuditEntry& audit = {}) = 0;
  // Sets all ten fields besides the id.
  virtual util::Status UpdateInstrument(const Instrument& i, const AuditEntry& audit = {}) = 0;
  // Characteristics using the instrument lose the link.
  virtual util::Status DeleteInstrument(int64_t id, const AuditEntry& audit = {}) = 0;

  // Active products → their active operations → their active
  // characteristics with the suggested chart, each level ordered by name,
  // read in one transaction (three queries). Inactive records hide their
  // branch. Failures: the database's error, unchanged; no partial tree.
  virtual util::Result<std::vector<TreeProduct>> Tree() = 0;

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
  virtual util::Result<ImportOutcome> ApplyImport(const ImportPlan& plan, const AuditEntry& audit) = 0;

  // ---- Users (users.cpp) -------------------------------------------------
  // The guarded operations never leave the system without an active
  // administrator once it has one: changing or deleting the last one gives
  // ErrLastAdmin and changes nothing.

  // All users, ordered by name.
  virtual util::Result<std::vector<User>> ListUsers() = 0;
  // No row: ErrNotFound.
  virtual util::Result<User> GetUser(int64_t id) = 0;
  // A role outside the three fails on the CHECK rule (no class).
  virtual util::Result<User> CreateUser(const User& u, const AuditEntry& audit = {}) = 0;
  // Sets name, role and flag, in one transaction with the guard. Deactivating
  // a user ends his sign-in sessions (reactivation does not bring them
  // back). No row: ErrNotFound.
  virtual util::Status UpdateUserGuarded(const User& u, const AuditEntry& audit = {}) = 0;
  // Deletes in one transaction with the guard, and the user's sign-in
  // sessions with him; sessions and protocols keep their rows with the user
  // link cleared. No row: ErrNotFound.
  virtual util::Status DeleteUserGuarded(int64_t id, const AuditEntry& audit = {}) = 0;
  virtual util::Result<int64_t> CountUsers() = 0;
  // Users with role "admin" and the active flag.
  virtual util::Result<int64_t> CountActiveAdmins() = 0;

  // ---- Secrets and sign-in sessions (auth_sessions.cpp) -----------------

  // The user's stored secret hash, empty when none is set. No user:
  // ErrNotFound.
  virtual util::Result<std::string> UserSecretHash(int64_t userID) = 0;
  // Stores the hash as given (empty resets the secret) and ends every
  // sign-in session of the user: sessions opened with the old secret do not
  // outlive it. No user: ErrNotFound.
  virtual util::Status SetUserSecret(int64_t userID, std::string_view hash, const AuditEntry& audit = {}) = 0;
  // The first secret of a user: stores the hash only while he has none, in
  // one statement, so that of two first sign-ins of one user (through any
  // instance of the program) exactly one sets it; as SetUserSecret
  // otherwise, `audit` written only with it. True when it was set, false
  // when a secret was there already. No user: ErrNotFound.
  virtual util::Result<bool> SetFirstUserSecret(int64_t userID, std::string_view hash,
                                                const AuditEntry& audit = {}) = 0;
  // Sessions are kept by the hash of their token (auth::TokenHash), never by
  // the token itself, so neither the file nor a backup holds a live token.
  //
  // Stores a session valid up to and including the second of `expires`
  // (written as UTC text). A user id that does not exist gives ErrInUse.
  virtual util::Status CreateAuthSession(std::string_view tokenHash, int64_t userID, std::time_t expires,
                                         const AuditEntry& audit = {}) = 0;
  // The user of the live session with this token hash, with his stored
  // flag. Removes every expired session first (a failure of that is
  // ignored). No live session: ErrNotFound.
  virtual util::Result<User> SessionUser(std::string_view tokenHash) = 0;
  // The same, as seen at the moment `now`.
  virtual util::Result<User> SessionUser(std::string_view tokenHash, std::time_t now) = 0;
  // Deleting a session that does not exist is no error.
  virtual util::Status DeleteAuthSession(std::string_view tokenHash, const AuditEntry& audit = {}) = 0;

  // ---- Measurement sessions and process events (sessions.cpp) -----------
  // At most one draft per characteristic (the database's unique rule); only
  // a draft's cells and batch number change; "done" is final.

  // The characteristic's draft (the newest, were there several). None:
  // ErrNotFound.
  virtual util::Result<Session> DraftByCharacteristic(int64_t characteristicID) = 0;
  // Opens a draft, or returns the characteristic's existing one unchanged
  // (a double click or two terminals end on one draft). A characteristic
  // that does not exist gives ErrInUse.
  virtual util::Result<Session> CreateSession(int64_t characteristicID, std::optional<int64_t> userID) = 0;
  // Replaces a draft's cells and batch number. Not a draft or no such
  // session: ErrNotFound, nothing changed.
  virtual util::Status UpdateDraft(int64_t sessionID, const std::vector<std::string>& cells,
                                   std::string_view batchNo) = 0;
  // Makes a draft "done". Not a draft or no such session: ErrNotFound.
  virtual util::Status CompleteSession(int64_t sessionID) = 0;
  // Attaches an event to a draft and returns it as stored. No session:
  // ErrNotFound; a finished one: ErrInUse ("…: сессия завершена — событие
  // добавить нельзя").
  virtual util::Result<SessionEvent> AddEvent(const SessionEvent& e, const AuditEntry& audit = {}) = 0;
  // The session's events by point index, then in the order added.
  virtual util::Result<std::vector<SessionEvent>> ListEvents(int64_t sessionID) = 0;
  // Whatever the session's state. No such event: ErrNotFound.
  virtual util::Status DeleteEvent(int64_t eventID, const AuditEntry& audit = {}) = 0;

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
  virtual util::Result<Protocol> CreateProtocol(
      const Protocol& p, const AuditEntry& audit = {},
      const std::function<std::string(const AuditAnchor&)>& stampAnchor = nullptr) = 0;
  // Journal rows, newest first. from/to bound the creation time (a 10-byte
  // date covers its whole day), kind (trimmed) selects one kind; search
  // (trimmed) is a LIKE pattern body ("%" and "_" are wildcards) matched
  // against number, parameter, part, operator and batch without regard to
  // letter case, Cyrillic included. limit 1..500, otherwise 200.
  virtual util::Result<std::vector<ProtocolSummary>> ListProtocols(std::string_view search, std::string_view from,
                                                                   std::string_view to, std::string_view kind,
                                                                   int64_t limit) = 0;
  // No row: ErrNotFound.
  virtual util::Result<Protocol> GetProtocol(int64_t id) = 0;
  // Marks the protocol voided now by the trimmed actor with the trimmed
  // reason (replacing an earlier voiding). Blank reason:
  // ErrVoidReasonRequired; no row: ErrNotFound.
  virtual util::Status VoidProtocol(int64_t id, std::string_view actor, std::string_view reason,
                                    const AuditEntry& audit = {}) = 0;
  // Clears the voiding fields (a protocol in force stays so). No row:
  // ErrNotFound.
  virtual util::Status UnvoidProtocol(int64_t id, const AuditEntry& audit = {}) = 0;
  // The period summary under the journal filter, read in one transaction.
  // Failure: "сводка за период: %w".
  virtual util::Result<ProtocolSummaryReport> SummarizeProtocols(std::string_view from, std::string_view to,
                                                                 std::string_view kind) = 0;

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
  virtual util::Result<Baseline> CreateBaseline(const Baseline& b, const AuditEntry& audit = {}) = 0;
  // The characteristic's baselines, newest first; none is no error.
  virtual util::Result<std::vector<Baseline>> ListBaselines(int64_t characteristicID) = 0;
  // No row: ErrNotFound.
  virtual util::Result<Baseline> GetBaseline(int64_t id) = 0;
  // Retires a baseline in force now, by the actor with the reason, and
  // returns it as stored. No row: ErrNotFound; retired already:
  // ErrBaselineRetired.
  virtual util::Result<Baseline> RetireBaseline(int64_t id, std::string_view actor, std::string_view reason,
                                                const AuditEntry& audit = {}) = 0;

  // ---- Backup (backup.cpp) -----------------------------------------------

  // Writes a consistent, compacted copy of the whole database as of now into
  // the destination file (VACUUM INTO on a read-only connection of its own,
  // so other operations go on meanwhile), replacing an existing file and
  // creating missing folders.
  // Failures: "резервная копия: пустой путь назначения", "резервная копия:
  // каталог %s: %w", "резервная копия: не освободить %s: %w", "резервная
  // копия %s: %w".
  virtual util::Status Backup(const std::string& destination) = 0;

  // ---- Audit log (audit.cpp) ---------------------------------------------

  // Appends actor, action, entity, entity id, details, changes and reason
  // as the next record of the chain (in a transaction of its own, BEGIN
  // IMMEDIATE); the id, the time and the position come from the database
  // (e.ID and e.CreatedAt are not used). Failures: the database's error,
  // unchanged.
  virtual util::Status AddAudit(const AuditEntry& e) = 0;
  // Entries newest first: only of `entity` when it is not empty, only with
  // ids below `beforeID` when it is 1 or more; at most `limit` entries when
  // it is 1..500, otherwise 200. Failures: the database's error, unchanged.
  virtual util::Result<std::vector<AuditEntry>> ListAudit(std::string_view entity, int64_t limit, int64_t beforeID) = 0;

  // Recomputes the whole audit chain and compares it with the anchors the
  // stored protocols carry and with `paper` (anchors read off printed
  // protocols). Runs on a read-only connection of its own (a consistent view
  // as of its start; other operations go on meanwhile) when the database is
  // a file. The one check the endpoint and the program's self-check share.
  // Failures: "проверка журнала аудита: %w".
  virtual util::Result<AuditVerification> VerifyAuditChain(std::vector<AuditAnchor> paper = {}) = 0;
  // The chain's head; empty while the log is empty. Failures: the
  // database's error, unchanged.
  virtual util::Result<std::optional<AuditAnchor>> AuditHead() = 0;

  // ---- Service marks (meta.cpp) ------------------------------------------

  // The value under the key; a key never stored gives "" and no error.
  virtual util::Result<std::string> GetMeta(std::string_view key) = 0;
  // Stores the value, replacing the previous one (one statement).
  virtual util::Status SetMeta(std::string_view key, std::string_view value) = 0;
  // The same with its audit record, in one transaction.
  virtual util::Status SetMeta(std::string_view key, std::string_view value, const AuditEntry& audit) = 0;
};

}  // namespace store
