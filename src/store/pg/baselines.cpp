// Baselines: fixed control limits of a characteristic.
#include "store/pg/pg_store.h"

namespace store {

namespace {
util::Error NotYet() { return util::Error("хранилище PostgreSQL: операция ещё не перенесена"); }
}  // namespace

util::Result<Baseline> PgStore::CreateBaseline(const Baseline& b, const AuditEntry& audit) { return NotYet(); }

util::Result<std::vector<Baseline>> PgStore::ListBaselines(int64_t characteristicID) { return NotYet(); }

util::Result<Baseline> PgStore::GetBaseline(int64_t id) { return NotYet(); }

util::Result<Baseline> PgStore::RetireBaseline(int64_t id, std::string_view actor, std::string_view reason,
                                               const AuditEntry& audit) {
  return NotYet();
}

}  // namespace store
