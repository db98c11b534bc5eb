// Measurement sessions (drafts) and process events.
#include "store/pg/pg_store.h"

namespace store {

namespace {
util::Error NotYet() { return util::Error("хранилище PostgreSQL: операция ещё не перенесена"); }
}  // namespace

util::Result<Session> PgStore::DraftByCharacteristic(int64_t characteristicID) { return NotYet(); }

util::Result<Session> PgStore::CreateSession(int64_t characteristicID, std::optional<int64_t> userID) {
  return NotYet();
}

util::Status PgStore::UpdateDraft(int64_t sessionID, const std::vector<std::string>& cells, std::string_view batchNo) {
  return NotYet();
}

util::Status PgStore::CompleteSession(int64_t sessionID) { return NotYet(); }

util::Result<SessionEvent> PgStore::AddEvent(const SessionEvent& e, const AuditEntry& audit) { return NotYet(); }

util::Result<std::vector<SessionEvent>> PgStore::ListEvents(int64_t sessionID) { return NotYet(); }

util::Status PgStore::DeleteEvent(int64_t eventID, const AuditEntry& audit) { return NotYet(); }

}  // namespace store
