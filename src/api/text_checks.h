// The length limits of util/text_limits.h applied to each record a client
// sends: the first text over its limit gives the refusal (422), so that
// nothing of the request is stored.
#pragma once

#include "api/journal_json.h"
#include "store/journal_records.h"
#include "store/records.h"
#include "util/error.h"

namespace api {

util::Status checkTexts(const store::Product& p);
util::Status checkTexts(const store::Operation& o);
util::Status checkTexts(const store::Characteristic& c);
util::Status checkTexts(const store::Instrument& i);
util::Status checkTexts(const store::User& u);
util::Status checkTexts(const store::SessionEvent& e);
util::Status checkTexts(const DraftRequest& d);
util::Status checkTexts(const ProtocolRequest& p);
util::Status checkTexts(const VoidRequest& v);

}  // namespace api
