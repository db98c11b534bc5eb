// The answers of statements that address one row: the row read into a
// record, or the one row an UPDATE or DELETE changed.
#pragma once

#include "store/errors.h"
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

// For an UPDATE or DELETE of one row by key: its failure, or ErrNotFound
// when it changed no row.
inline util::Status MustAffect(const util::Result<Rows>& rows) {
  if (!rows) return rows.error();
  if (rows->Affected() == 0) return ErrNotFound;
  return {};
}

}  // namespace store::pg
