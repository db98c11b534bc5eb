// The reference configuration endpoints: /api/config (the M-REF document)
// and /api/protocol/next (protocol numbers). Plain handlers over the
// process's configuration (refdata::Process()); the router serves
// /api/config through AuditedConfig (api/audit.h), which adds the audit
// record of a save.
#pragma once

#include <cstddef>

#include "http/message.h"
#include "refdata/cache.h"

namespace api {

// Bodies of these two endpoints have no cap of their own; this safety cap
// only keeps a client from exhausting memory.
inline constexpr size_t kMaxConfigBodyBytes = 64 * 1024 * 1024;

// GET → 200 the current document. PUT → the body (one JSON value) laid over
// the empty document, unknown members ignored: not JSON, a wrong type or a
// body past the safety cap → 400 "неверный JSON: " + the cause; then
// refdata::Save: its error → 422 with the error's text; success → 200 the
// stored document. Other methods → 405 "поддерживаются GET и PUT".
void ConfigHandler(http::ResponseWriter& w, http::Request& r);
// The same, a saved document stored together with `audit` (one
// transaction in the database).
void ConfigHandler(http::ResponseWriter& w, http::Request& r, const refdata::AuditNote& audit);

// POST only (else 405 "поддерживается только POST"). The body, when it is a
// JSON object, may give `workshop` and `kind` (texts; anything else in it,
// or a body that is missing, not JSON or past the safety cap, counts as
// empty); the query parameter `kind`, when not empty, takes the body's
// place. 200 {"number": …}; a bad kind → 400 with its text; a failed draw →
// 500 with the error's text.
void ProtocolNextHandler(http::ResponseWriter& w, http::Request& r);

}  // namespace api
