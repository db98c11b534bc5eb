// Row-reading helpers shared by the store's area files (not part of the
// Store's contract).
#pragma once

#include <vector>

#include "store/baseline_records.h"
#include "store/errors.h"
#include "store/journal_records.h"
#include "store/records.h"
#include "store/sqlite.h"
#include "util/error.h"

namespace store::detail {

// Steps `st` to its end and reads every row with read(st). A failing step
// ends the list and returns its error, never a partial list.
template <class T, class F>
util::Result<std::vector<T>> ReadRows(sqlite::Statement& st, F&& read) {
  std::vector<T> out;
  for (;;) {
    auto s = st.Next();
    if (!s) return s.error();
    if (*s == sqlite::Step::Done) return out;
    out.push_back(read(st));
  }
}

// Steps `st` once and reads the row with read(st); no row gives ErrNotFound.
template <class T, class F>
util::Result<T> ReadOne(sqlite::Statement& st, F&& read) {
  auto s = st.Next();
  if (!s) return s.error();
  if (*s == sqlite::Step::Done) return ErrNotFound;
  return read(st);
}

// The operation's characteristics, ordered by name (catalog.cpp).
util::Result<std::vector<Characteristic>> ListCharacteristics(sqlite::Connection& c, int64_t operationID);
// Inserts the characteristic under its operation; the new row's id.
util::Result<int64_t> InsertCharacteristic(sqlite::Connection& c, const Characteristic& ch);
// Sets the passport of the row with the record's id (no row: ErrNotFound).
util::Status UpdatePassport(sqlite::Connection& c, const Characteristic& ch);
// The characteristic's draft, the newest were there several; none:
// ErrNotFound (sessions.cpp).
util::Result<Session> DraftOf(sqlite::Connection& c, int64_t characteristicID);
// The cells as stored: a JSON array of texts.
util::Result<std::string> EncodeCells(const std::vector<std::string>& cells);
// The stored cells back: anything but an array of texts (null, numbers,
// broken text) reads as no cells, never as a failed read.
std::vector<std::string> ParseCells(const std::string& text);

// A baseline's excluded points as stored (a JSON list), and back: text the
// program did not write reads as no points (baselines.cpp).
std::string ExcludedJSON(const std::vector<ExcludedPoint>& points);
std::vector<ExcludedPoint> ExcludedPoints(const std::string& text);
// Whether the baseline is made for the chart the passport calls for and
// for its subgroup size: the passport's own for every chart but "NP",
// whose baseline keeps its sample size.
bool SameShape(const Characteristic& ch, const Baseline& b);

// Deletes every sign-in session of the user (inside the caller's
// transaction, if any).
util::Status EndSessions(sqlite::Connection& c, int64_t userID);

}  // namespace store::detail
