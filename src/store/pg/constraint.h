// A refused statement as the file store reports it, so that the API answers
// the same on both stores.
#pragma once

#include <cstdint>

#include "store/pg/rows.h"
#include "util/error.h"

namespace store::pg {

// A foreign-key refusal (SQLSTATE 23503, class ErrInUse) becomes "<ErrInUse
// text>: FOREIGN KEY constraint failed", the text of the file store, whose
// 409 answers quote it; every other error is returned unchanged.
util::Error WrapConstraint(const util::Error& e);

// For an UPDATE or DELETE that addresses one row by key: a failure through
// WrapConstraint; no row changed gives ErrNotFound.
util::Status MustAffect(const util::Result<Rows>& ran);

}  // namespace store::pg
