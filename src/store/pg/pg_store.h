// PgStore: the store on a PostgreSQL database that several instances of the
// program share (the database setting is a libpq connection string).
//
// It keeps one connection, used by one operation at a time (mu_), like the
// file store. What the file store guards inside the process is guarded in
// the database here, so that instances are correct together: the audit
// chain's next position under a transaction-scoped advisory lock, the
// protocol number under the configuration row's lock, one draft per
// characteristic and one baseline in force by unique indexes.
//
// A connection the server lost or closed fails the running operation with
// pg::ErrUnavailable; the next operation connects again (a server still
// away fails it the same way, so the API answers 503 until it is back).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/pg/connection.h"
#include "store/pg/errors.h"
#include "store/store.h"
#include "util/embedded.h"

namespace store {

namespace pg {
// Appends `e` to the audit chain inside the caller's open transaction: takes
// the chain's lock (held to the transaction's end), then the head. A record
// that cannot be inserted while the transaction still stands is logged, as
// in the file store. Returns the new head, empty when the record was refused.
util::Result<std::optional<AuditAnchor>> AppendAuditAnchored(Connection& c, const AuditEntry& e);
util::Status AppendAudit(Connection& c, const AuditEntry& e);
}  // namespace pg

class PgStore final : public Store {
 public:
  // Connects, brings the schema up to date (store/pg/migrate.h) and keeps
  // the connection. Failures: "открытие БД: %w" (the connection's error,
  // which never repeats the connection string), the migration's.
  static util::Result<std::unique_ptr<Store>> Open(const std::string& conninfo);

  ~PgStore() override;

  // The connection string without its password, for messages.
  const std::string& Path() const override { return shown_; }
  bool IsFile() const override { return false; }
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
  PgStore(std::string conninfo, pg::Connection conn);

  // Runs f(pg::Connection&) under mu_, connecting again first when the last
  // operation lost the connection; after Close() it returns kClosedText.
  template <class F>
  auto WithConn(F&& f) -> std::invoke_result_t<F&, pg::Connection&>;
  // WithConn inside a transaction: committed when f succeeds, rolled back
  // when it fails.
  template <class F>
  auto WithTx(F&& f) -> std::invoke_result_t<F&, pg::Connection&>;
  // WithTx with `audit` (when its action is set) appended after f succeeds;
  // its entity id, when 0, is the ID of f's result.
  template <class F>
  auto WithAuditedTx(const AuditEntry& audit, F&& f) -> std::invoke_result_t<F&, pg::Connection&>;

  // The connection for the next operation: the kept one, or a new one when
  // it was lost. Must be called under mu_.
  util::Result<pg::Connection*> Live();

  const std::string conninfo_;
  const std::string shown_;
  std::mutex mu_;
  std::optional<pg::Connection> conn_;  // guarded by mu_; empty when lost
  bool closed_ = false;                 // guarded by mu_
};

template <class F>
auto PgStore::WithConn(F&& f) -> std::invoke_result_t<F&, pg::Connection&> {
  std::lock_guard<std::mutex> lock(mu_);
  auto live = Live();
  if (!live) return live.error();
  auto result = f(**live);
  // A lost connection is not used again: the next operation connects anew.
  if (!result.ok() && result.error().Is(pg::ErrUnavailable)) conn_.reset();
  return result;
}

template <class F>
auto PgStore::WithTx(F&& f) -> std::invoke_result_t<F&, pg::Connection&> {
  using R = std::invoke_result_t<F&, pg::Connection&>;
  return WithConn([&f](pg::Connection& conn) -> R {
    auto tx = pg::Transaction::Begin(conn);
    if (!tx) return tx.error();
    R result = f(conn);
    if (!result.ok()) return result;  // the guard rolls back
    if (auto s = tx->Commit(); !s) return s.error();
    return result;
  });
}

template <class F>
auto PgStore::WithAuditedTx(const AuditEntry& audit, F&& f) -> std::invoke_result_t<F&, pg::Connection&> {
  using R = std::invoke_result_t<F&, pg::Connection&>;
  return WithTx([&](pg::Connection& conn) -> R {
    R result = f(conn);
    if (!result.ok() || audit.Action.empty()) return result;
    AuditEntry e = audit;
    if constexpr (requires { result->ID; }) {
      if (e.EntityID == 0) e.EntityID = result->ID;
    }
    if (auto st = pg::AppendAudit(conn, e); !st) return st.error();
    return result;
  });
}

}  // namespace store
