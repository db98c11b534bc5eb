/*
 * Turns refused statements into the file store's answers. WrapConstraint spots a foreign-key
 * refusal by its ErrInUse class and its SQLSTATE suffix, and MustAffect runs errors through it.
 */
#include "store/pg/constraint.h"

#include <string_view>

#include "store/errors.h"
#include "util/format.h"

namespace store::pg {

namespace {
// How errors.cpp ends the message of a foreign-key refusal.
constexpr std::string_view kForeignKeyState = "(SQLSTATE 23503)";
}  // namespace

util::Error WrapConstraint(const util::Error& e) {
  const std::string& text = e.message();
  const bool foreignKey = text.size() >= kForeignKeyState.size() &&
                          text.compare(text.size() - kForeignKeyState.size(), std::string_view::npos,
                                       kForeignKeyState) == 0;
  if (!e.Is(ErrInUse) || !foreignKey) return e;
  return util::Errorf("%w: FOREIGN KEY constraint failed", util::Error(ErrInUse));
}

util::Status MustAffect(const util::Result<Rows>& ran) {
  if (!ran) return WrapConstraint(ran.error());
  // Zero affected rows means the addressed id matched nothing.
  if (ran->Affected() == 0) return ErrNotFound;
  return {};
}

}  // namespace store::pg
