// SqliteStore: the store on one SQLite file, the default.
//
// It owns one connection to the file; every operation, from any thread,
// runs on that connection in turn, serialised by mu_, which it holds for the
// whole operation (a transaction holds it until commit or rollback). One
// store is shared by all request handlers.
//
// Audited transactions begin with BEGIN IMMEDIATE: the database's write lock
// is held from their start to their end, so the audit chain's position is
// taken under a lock that every connection to the file respects.
//
// The operations of each area (catalogue, users, sessions, protocols, audit,
// backup) are defined in one .cpp per area; they reach the connection only
// through WithConn()/WithTx() below:
//
//   util::Status SqliteStore::DeleteProduct(int64_t id) {
//     return WithConn([&](sqlite::Connection& c) -> util::Status {
//       auto st = c.Prepare("DELETE FROM products WHERE id = ?");
//       if (!st) return st.error();
//       util::Status ran = st->Bind(1, id).Run();
//       return mustAffect(ran, c.changes());
//     });
//   }
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/sqlite.h"
#include "store/store.h"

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

class SqliteStore final : public Store {
 public:
  // See Store::Open: the file store, whatever the path looks like.
  static util::Result<std::unique_ptr<SqliteStore>> Open(const std::string& path);
  static util::Result<std::unique_ptr<SqliteStore>> Open(const std::string& path, util::EmbeddedFiles migrations);

  ~SqliteStore() override;  // closes the database if Close() was not called

  const std::string& Path() const override { return path_; }
  bool IsFile() const override { return true; }
  util::Status Ping() override;

  util::Status Close() override;
  util::Result<int64_t> SchemaVersion() override;
  util::Result<std::vector<std::string>> SchemaShape() override;
  util::Result<ConfigDocument> LoadJSON() override;
  util::Status SaveJSON(std::string_view text, const AuditEntry& audit) override;
  util::Result<std::string> UpdateJSON(
      const std::function<util::Result<std::string>(const ConfigDocument& stored)>& change) override;
  util::Result<std::optional<int64_t>> ConfigVersion() override;
  util::Result<std::vector<Product>> ListProducts() override;
  util::Result<Product> CreateProduct(const Product& p, const AuditEntry& audit) override;
  util::Status UpdateProduct(const Product& p, const AuditEntry& audit) override;
  util::Status DeleteProduct(int64_t id, const AuditEntry& audit) override;
  util::Result<std::vector<Operation>> ListOperations(int64_t productID) override;
  util::Result<Operation> GetOperation(int64_t id) override;
  util::Result<Operation> CreateOperation(const Operation& o, const AuditEntry& audit) override;
  util::Status UpdateOperation(const Operation& o, const AuditEntry& audit) override;
  util::Status DeleteOperation(int64_t id, const AuditEntry& audit) override;
  util::Result<std::vector<Characteristic>> ListCharacteristics(int64_t operationID) override;
  util::Result<Characteristic> GetCharacteristic(int64_t id) override;
  util::Result<Characteristic> CreateCharacteristic(const Characteristic& c, const AuditEntry& audit) override;
  util::Status UpdateCharacteristic(const Characteristic& c) override;
  util::Result<Characteristic> UpdateCharacteristicReturningOld(
      const Characteristic& c, AuditEntry audit,
      const std::function<std::string(const Characteristic& before)>& details) override;
  util::Status DeleteCharacteristic(int64_t id, const AuditEntry& audit) override;
  util::Result<std::vector<Instrument>> ListInstruments() override;
  util::Result<Instrument> GetInstrument(int64_t id) override;
  util::Result<Instrument> CreateInstrument(const Instrument& i, const AuditEntry& audit) override;
  util::Status UpdateInstrument(const Instrument& i, const AuditEntry& audit) override;
  util::Status DeleteInstrument(int64_t id, const AuditEntry& audit) override;
  util::Result<std::vector<TreeProduct>> Tree() override;
  util::Result<ImportOutcome> ApplyImport(const ImportPlan& plan, const AuditEntry& audit) override;
  util::Result<std::vector<User>> ListUsers() override;
  util::Result<User> GetUser(int64_t id) override;
  util::Result<User> CreateUser(const User& u, const AuditEntry& audit) override;
  util::Status UpdateUserGuarded(const User& u, const AuditEntry& audit) override;
  util::Status DeleteUserGuarded(int64_t id, const AuditEntry& audit) override;
  util::Result<int64_t> CountUsers() override;
  util::Result<int64_t> CountActiveAdmins() override;
  util::Result<std::string> UserSecretHash(int64_t userID) override;
  util::Status SetUserSecret(int64_t userID, std::string_view hash, const AuditEntry& audit) override;
  util::Result<bool> SetFirstUserSecret(int64_t userID, std::string_view hash, const AuditEntry& audit) override;
  util::Status CreateAuthSession(std::string_view tokenHash, int64_t userID, std::time_t expires,
                                 const AuditEntry& audit) override;
  util::Result<User> SessionUser(std::string_view tokenHash) override;
  util::Result<User> SessionUser(std::string_view tokenHash, std::time_t now) override;
  util::Status DeleteAuthSession(std::string_view tokenHash, const AuditEntry& audit) override;
  util::Result<Session> DraftByCharacteristic(int64_t characteristicID) override;
  util::Result<Session> CreateSession(int64_t characteristicID, std::optional<int64_t> userID) override;
  util::Status UpdateDraft(int64_t sessionID, const std::vector<std::string>& cells, std::string_view batchNo) override;
  util::Status CompleteSession(int64_t sessionID) override;
  util::Result<SessionEvent> AddEvent(const SessionEvent& e, const AuditEntry& audit) override;
  util::Result<std::vector<SessionEvent>> ListEvents(int64_t sessionID) override;
  util::Status DeleteEvent(int64_t eventID, const AuditEntry& audit) override;
  util::Result<Protocol> CreateProtocol(const Protocol& p, const AuditEntry& audit,
                                        const std::function<std::string(const AuditAnchor&)>& stampAnchor) override;
  util::Result<std::vector<ProtocolSummary>> ListProtocols(std::string_view search, std::string_view from,
                                                           std::string_view to, std::string_view kind,
                                                           int64_t limit) override;
  util::Result<Protocol> GetProtocol(int64_t id) override;
  util::Status VoidProtocol(int64_t id, std::string_view actor, std::string_view reason,
                            const AuditEntry& audit) override;
  util::Status UnvoidProtocol(int64_t id, const AuditEntry& audit) override;
  util::Result<ProtocolSummaryReport> SummarizeProtocols(std::string_view from, std::string_view to,
                                                         std::string_view kind) override;
  util::Result<Baseline> CreateBaseline(const Baseline& b, const AuditEntry& audit) override;
  util::Result<std::vector<Baseline>> ListBaselines(int64_t characteristicID) override;
  util::Result<Baseline> GetBaseline(int64_t id) override;
  util::Result<Baseline> RetireBaseline(int64_t id, std::string_view actor, std::string_view reason,
                                        const AuditEntry& audit) override;
  util::Status Backup(const std::string& destination) override;
  util::Status AddAudit(const AuditEntry& e) override;
  util::Result<std::vector<AuditEntry>> ListAudit(std::string_view entity, int64_t limit, int64_t beforeID) override;
  util::Result<AuditVerification> VerifyAuditChain(std::vector<AuditAnchor> paper) override;
  util::Result<std::optional<AuditAnchor>> AuditHead() override;
  util::Result<std::string> GetMeta(std::string_view key) override;
  util::Status SetMeta(std::string_view key, std::string_view value) override;
  util::Status SetMeta(std::string_view key, std::string_view value, const AuditEntry& audit) override;

 private:
  SqliteStore(std::string path, sqlite::Connection conn) : path_(std::move(path)), conn_(std::move(conn)) {}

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
auto SqliteStore::WithConn(F&& f) -> std::invoke_result_t<F&, sqlite::Connection&> {
  std::lock_guard<std::mutex> lock(mu_);
  if (!conn_.IsOpen()) return util::Error(std::string(kClosedText));
  return f(conn_);
}

template <class F>
auto SqliteStore::WithTx(F&& f) -> std::invoke_result_t<F&, sqlite::Connection&> {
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
auto SqliteStore::WithWriteTx(F&& f) -> std::invoke_result_t<F&, sqlite::Connection&> {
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
auto SqliteStore::WithAuditedTx(const AuditEntry& audit, F&& f) -> std::invoke_result_t<F&, sqlite::Connection&> {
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
