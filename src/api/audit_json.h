// JSON forms of the audit trail: a record, the chain's check and its head,
// and a record's changed fields in words for the trail's workbook.
#pragma once

#include <string>
#include <string_view>

#include "json/json.h"
#include "store/audit_chain.h"
#include "store/records.h"

namespace api {

using json::Json;

// {id, createdAt, actor, action, entity, entityId, details, changes,
// reason}: changes is the stored object {field: [before, after]}, an empty
// object when the record names none (or its text does not read as an
// object).
Json ToJson(const store::AuditEntry& e);

// {checked, firstBroken, gaps}: firstBroken null when the chain holds, gaps
// as [from, to] pairs.
Json ToJson(const store::AuditVerification& v);

// {record, hash16}.
Json ToJson(const store::AuditAnchor& a);

// A record's changes as lines "поле: было → стало" joined by "\n", in the
// record's order: texts as they are, numbers in shortest form, flags as
// "да"/"нет", null or "" as "—", lists joined by ", ". "" when there are none.
std::string ChangeLines(std::string_view changes);

}  // namespace api
