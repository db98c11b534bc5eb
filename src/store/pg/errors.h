// The error classes of the PostgreSQL layer and the one table that turns a
// failure's SQLSTATE into a store error class.
//
// Every failure of this layer is a util::Error whose message is the server's
// (or libpq's) own text followed by " (SQLSTATE xxxxx)" when the server sent
// a code; the code stays readable through Connection::LastSQLState(). A code
// with a class in the table gives "<class text>: <that message>" of the class
// (as %w does); any other code leaves the error without a class.
#pragma once

#include <string_view>

#include "store/errors.h"
#include "util/error.h"

namespace store::pg {

// The server cannot be reached, refused the connection, or the connection
// was lost or closed by the server (class 08, 57P01…57P03): the store's
// class (store/errors.h), which the API answers with 503.
using ::store::ErrUnavailable;
// The transaction lost to a concurrent one (40001 serialisation failure,
// 40P01 deadlock): running it again from the start may succeed.
inline const util::ErrorClass ErrRetry{"транзакция прервана из-за одновременного изменения — повторите операцию"};

// The store class a SQLSTATE stands for, or nullptr: 23503 → store::ErrInUse
// (as a SQLite FOREIGN KEY failure), 23505 → store::ErrUnique (as SQLite's), 40001 and 40P01 →
// ErrRetry, class 08 and 57P01…57P03 → ErrUnavailable.
const util::ErrorClass* ClassOfSQLState(std::string_view sqlstate);

// Why libpq could not connect, in a Russian sentence, from its own English
// text ("Connection refused", "database \"x\" does not exist", "password
// authentication failed", …); "" for a text the table does not know.
std::string_view ConnectReason(std::string_view libpqText);

// `message` and `sqlstate` (which may be empty) as one error of this layer.
util::Error ErrorOf(std::string_view message, std::string_view sqlstate);

}  // namespace store::pg
