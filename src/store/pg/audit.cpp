// The audit log and its hash chain.
#include "store/pg/pg_store.h"

namespace store {

namespace {
util::Error NotYet() { return util::Error("хранилище PostgreSQL: операция ещё не перенесена"); }
}  // namespace

util::Status PgStore::AddAudit(const AuditEntry& e) { return NotYet(); }

util::Result<std::vector<AuditEntry>> PgStore::ListAudit(std::string_view entity, int64_t limit, int64_t beforeID) { return NotYet(); }

util::Result<AuditVerification> PgStore::VerifyAuditChain(std::vector<AuditAnchor> paper) { return NotYet(); }

util::Result<std::optional<AuditAnchor>> PgStore::AuditHead() { return NotYet(); }

}  // namespace store
