// The private cluster of the PostgreSQL tests: scripts/pg-cluster starts it
// in a temporary folder when a test first asks for it, once for the whole
// test program, and removes it at the end. Small helpers for the tests on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/pg/connection.h"

namespace store::pg::testing {

// The connection string of the cluster's database "kvarta".
const std::string& ClusterURL();

// A new database of its own for one test, empty or a copy of the template
// database named (which nobody may be connected to); its connection string.
std::string FreshDatabase(const std::string& templateName = "");

// A connection to `url` (the cluster's database by default); a failure is a
// test failure.
Connection Connect(const std::string& url = ClusterURL());

void Exec(Connection& c, const std::string& sql);

// The first cell of `sql`'s answer as an integer; -1 (and a test failure)
// when there is none.
int64_t Scalar(Connection& c, const std::string& sql);

// The first column of every row of `sql`'s answer, as text ("" for NULL); a
// failure is a test failure and gives no rows.
std::vector<std::string> Column(Connection& c, const std::string& sql);

inline int64_t CountOf(Connection& c, const std::string& table) { return Scalar(c, "SELECT count(*) FROM " + table); }

}  // namespace store::pg::testing
