// What an import of measuring-machine files changes, as the store applies it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/records.h"

namespace store {

// One characteristic of an import: its passport as it will be stored (ID 0:
// a new characteristic of the plan's operation) and the values appended to
// its draft.
struct ImportItem {
  Characteristic Passport;
  bool Changed = false;            // an existing passport that differs
  std::string Details;             // its audit details (create or update)
  std::vector<std::string> Cells;  // appended to the draft in this order
  std::string BatchNo;             // given to a draft without one; "" none
};

struct ImportPlan {
  int64_t OperationID = 0;
  // The operation's characteristics as the preview read them: the import
  // is refused when they are no longer so.
  std::vector<Characteristic> Expected;
  std::vector<ImportItem> Items;
  std::optional<int64_t> UserID;  // the owner of drafts the import opens
};

struct ImportOutcome {
  int64_t Created = 0;
  int64_t Updated = 0;
  int64_t Unchanged = 0;
  int64_t Values = 0;
};

}  // namespace store
