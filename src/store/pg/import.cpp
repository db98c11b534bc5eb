// Import of measuring-machine files: the plan applied in one transaction.
#include "store/pg/pg_store.h"

namespace store {

namespace {
util::Error NotYet() { return util::Error("хранилище PostgreSQL: операция ещё не перенесена"); }
}  // namespace

util::Result<ImportOutcome> PgStore::ApplyImport(const ImportPlan& plan, const AuditEntry& audit) { return NotYet(); }

}  // namespace store
