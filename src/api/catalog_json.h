// JSON forms of the catalogue records and the sign-in
// bodies: one encoder (members in the record's order, absent numbers null,
// lists never null) and one strict decoder per record (exact types, unknown
// members refused, a missing or null member leaves the zero value).
#pragma once

#include <cstdint>
#include <string>

#include "json/json.h"
#include "store/records.h"
#include "util/error.h"

namespace api {

using json::Json;

Json ToJson(const store::Product& p);
Json ToJson(const store::Operation& o);
Json ToJson(const store::Characteristic& c);
Json ToJson(const store::Instrument& i);
Json ToJson(const store::User& u);  // {id, name, role, active}
Json ToJson(const store::TreeCharacteristic& c);
Json ToJson(const store::TreeOperation& o);
Json ToJson(const store::TreeProduct& p);

// Decoders of request bodies. The member `id` is read (its type checked)
// and dropped: the path gives the id.
util::Status FromJson(const Json& v, store::Product& out);
util::Status FromJson(const Json& v, store::Operation& out);
util::Status FromJson(const Json& v, store::Characteristic& out);
util::Status FromJson(const Json& v, store::Instrument& out);
util::Status FromJson(const Json& v, store::User& out);

// The body of sign-in and of the first sign-in: {userId, secret}.
struct Credentials {
  int64_t UserID = 0;
  std::string Secret;
};
util::Status FromJson(const Json& v, Credentials& out);

}  // namespace api
