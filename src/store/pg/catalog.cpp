// The catalogue: products, operations, characteristics, instruments and the tree.
#include "store/pg/pg_store.h"

namespace store {

namespace {
util::Error NotYet() { return util::Error("хранилище PostgreSQL: операция ещё не перенесена"); }
}  // namespace

util::Result<std::vector<Product>> PgStore::ListProducts() { return NotYet(); }

util::Result<Product> PgStore::CreateProduct(const Product& p, const AuditEntry& audit) { return NotYet(); }

util::Status PgStore::UpdateProduct(const Product& p, const AuditEntry& audit) { return NotYet(); }

util::Status PgStore::DeleteProduct(int64_t id, const AuditEntry& audit) { return NotYet(); }

util::Result<std::vector<Operation>> PgStore::ListOperations(int64_t productID) { return NotYet(); }

util::Result<Operation> PgStore::GetOperation(int64_t id) { return NotYet(); }

util::Result<Operation> PgStore::CreateOperation(const Operation& o, const AuditEntry& audit) { return NotYet(); }

util::Status PgStore::UpdateOperation(const Operation& o, const AuditEntry& audit) { return NotYet(); }

util::Status PgStore::DeleteOperation(int64_t id, const AuditEntry& audit) { return NotYet(); }

util::Result<std::vector<Characteristic>> PgStore::ListCharacteristics(int64_t operationID) { return NotYet(); }

util::Result<Characteristic> PgStore::GetCharacteristic(int64_t id) { return NotYet(); }

util::Result<Characteristic> PgStore::CreateCharacteristic(const Characteristic& c, const AuditEntry& audit) {
  return NotYet();
}

util::Status PgStore::UpdateCharacteristic(const Characteristic& c) { return NotYet(); }

util::Result<Characteristic> PgStore::UpdateCharacteristicReturningOld(
    const Characteristic& c, AuditEntry audit,
    const std::function<std::string(const Characteristic& before)>& details) {
  return NotYet();
}

util::Status PgStore::DeleteCharacteristic(int64_t id, const AuditEntry& audit) { return NotYet(); }

util::Result<std::vector<Instrument>> PgStore::ListInstruments() { return NotYet(); }

util::Result<Instrument> PgStore::GetInstrument(int64_t id) { return NotYet(); }

util::Result<Instrument> PgStore::CreateInstrument(const Instrument& i, const AuditEntry& audit) { return NotYet(); }

util::Status PgStore::UpdateInstrument(const Instrument& i, const AuditEntry& audit) { return NotYet(); }

util::Status PgStore::DeleteInstrument(int64_t id, const AuditEntry& audit) { return NotYet(); }

util::Result<std::vector<TreeProduct>> PgStore::Tree() { return NotYet(); }

}  // namespace store
