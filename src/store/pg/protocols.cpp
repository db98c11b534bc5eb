// The protocol journal.
#include "store/pg/pg_store.h"

namespace store {

namespace {
util::Error NotYet() { return util::Error("хранилище PostgreSQL: операция ещё не перенесена"); }
}  // namespace

util::Result<Protocol> PgStore::CreateProtocol(const Protocol& p, const AuditEntry& audit,
                                               const std::function<std::string(const AuditAnchor&)>& stampAnchor) {
  return NotYet();
}

util::Result<std::vector<ProtocolSummary>> PgStore::ListProtocols(std::string_view search, std::string_view from,
                                                                  std::string_view to, std::string_view kind,
                                                                  int64_t limit) {
  return NotYet();
}

util::Result<Protocol> PgStore::GetProtocol(int64_t id) { return NotYet(); }

util::Status PgStore::VoidProtocol(int64_t id, std::string_view actor, std::string_view reason,
                                   const AuditEntry& audit) {
  return NotYet();
}

util::Status PgStore::UnvoidProtocol(int64_t id, const AuditEntry& audit) { return NotYet(); }

util::Result<ProtocolSummaryReport> PgStore::SummarizeProtocols(std::string_view from, std::string_view to,
                                                                std::string_view kind) {
  return NotYet();
}

}  // namespace store
