#include "store/pg/errors.h"

#include <string>

#include "store/errors.h"
#include "util/format.h"

namespace store::pg {

namespace {

// One row per code or class of codes (a two-character entry matches every
// code of that class). Exact codes are looked up before classes.
struct SQLStateClass {
  std::string_view Code;
  const util::ErrorClass* Class;
};

const SQLStateClass kSQLStateClasses[] = {
    {"23503", &ErrInUse},        // foreign_key_violation
    {"23505", &ErrUnique},       // unique_violation
    {"40001", &ErrRetry},        // serialization_failure
    {"40P01", &ErrRetry},        // deadlock_detected
    {"57P01", &ErrUnavailable},  // admin_shutdown
    {"57P02", &ErrUnavailable},  // crash_shutdown
    {"57P03", &ErrUnavailable},  // cannot_connect_now
    {"08", &ErrUnavailable},     // connection_exception and its subclasses
};

}  // namespace

const util::ErrorClass* ClassOfSQLState(std::string_view sqlstate) {
  if (sqlstate.size() != 5) return nullptr;
  for (const SQLStateClass& row : kSQLStateClasses) {
    if (row.Code == sqlstate) return row.Class;
  }
  for (const SQLStateClass& row : kSQLStateClasses) {
    if (row.Code.size() == 2 && sqlstate.substr(0, 2) == row.Code) return row.Class;
  }
  return nullptr;
}

util::Error ErrorOf(std::string_view message, std::string_view sqlstate) {
  std::string text(message);
  if (!sqlstate.empty()) text += util::Format(" (SQLSTATE %s)", sqlstate);
  const util::ErrorClass* cls = ClassOfSQLState(sqlstate);
  if (cls == nullptr) return util::Error(std::move(text));
  return util::Errorf("%w: %s", util::Error(*cls), text);
}

}  // namespace store::pg
