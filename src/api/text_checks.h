// The length limits of util/text_limits.h applied to each record a client
// sends: the first text over its limit gives the refusal (422), so that
// nothing of the request is stored.
#pragma once

#include "api/journal_json.h"
#include "store/journal_records.h"
#include "store/records.h"
#include "util/error.h"

namespace api {

util::Status CheckTexts(const store::Product& p);
util::Status CheckTexts(const store::Operation& o);
util::Status CheckTexts(const store::Characteristic& c);
util::Status CheckTexts(const store::Instrument& i);
util::Status CheckTexts(const store::User& u);
util::Status CheckTexts(const store::SessionEvent& e);
util::Status CheckTexts(const DraftRequest& d);
util::Status CheckTexts(const ProtocolRequest& p);
util::Status CheckTexts(const VoidRequest& v);

}  // namespace api
