// The answer of a statement that reads one row: the row read into a record
// (the one row an UPDATE or DELETE changed: MustAffect in constraint.h).
#pragma once

#include "store/errors.h"
#include "store/pg/constraint.h"  // MustAffect
#include "store/pg/row_reader.h"
#include "util/error.h"

namespace store::pg {

// The first row of `rows` read by read(RowReader&); no row: ErrNotFound.
// A failed statement's error is returned as it is.
template <class T, class F>
util::Result<T> ReadOne(const util::Result<Rows>& rows, F&& read) {
  if (!rows) return rows.error();
  if (rows->Count() == 0) return ErrNotFound;
  RowReader r(*rows, 0);
  T value = read(r);
  if (!r.Ok()) return r.Error();
  return value;
}

}  // namespace store::pg
