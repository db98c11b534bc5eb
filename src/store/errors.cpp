#include "store/errors.h"

#include "util/format.h"

namespace store {

util::Status WrapConstraint(const util::Status& st) {
  if (st.ok()) return st;
  if (st.error().message().find("FOREIGN KEY constraint failed") == std::string::npos) return st;
  return util::Errorf("%w: %v", util::Error(ErrInUse), st.error());
}

util::Status MustAffect(const util::Status& ran, int64_t changes) {
  if (!ran.ok()) return WrapConstraint(ran);
  if (changes == 0) return ErrNotFound;
  return {};
}

}  // namespace store
