// Applying an import of measuring-machine files: characteristics created or
// changed and values appended to drafts, in one transaction.
//
// Several instances may import at once. The operation's row is locked
// first: imports into one operation (and new characteristics under it) run
// one after the other, each against the catalogue the previous one left.
// Its characteristics and the drafts written are locked as they are read.
// The audit records go last, as every audited change takes the chain's lock
// last: no transaction waits for a row while holding the chain.
#include <algorithm>

#include "store/pg/constraint.h"
#include "store/pg/drafts.h"
#include "store/pg/passports.h"
#include "store/pg/pg_store.h"
#include "store/rows.h"

namespace store {

namespace {

std::vector<Characteristic> ByID(std::vector<Characteristic> list) {
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.ID < b.ID; });
  return list;
}

// Appends the cells to the characteristic's draft, opening one when it has
// none. Blank cells at the end of the draft (an unfilled grid) go first, so
// the values follow the last one typed.
util::Status AppendToDraft(pg::Connection& c, int64_t characteristicID, const ImportItem& item,
                           std::optional<int64_t> userID) {
  auto draft = pg::OpenDraft(c, characteristicID, userID);
  if (!draft) return draft.error();
  std::vector<std::string> cells = std::move(draft->Cells);
  while (!cells.empty() && cells.back().empty()) cells.pop_back();
  cells.insert(cells.end(), item.Cells.begin(), item.Cells.end());
  auto text = detail::EncodeCells(cells);
  if (!text) return text.error();
  const std::string batch = draft->BatchNo.empty() ? item.BatchNo : draft->BatchNo;
  return pg::MustAffect(
      c.QueryValues("UPDATE sessions SET values_json = $1, batch_no = $2 WHERE id = $3", *text, batch, draft->ID));
}

}  // namespace

util::Result<ImportOutcome> PgStore::ApplyImport(const ImportPlan& plan, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&](pg::Connection& c) -> util::Result<ImportOutcome> {
    // FOR UPDATE, not a weaker lock: it also holds back characteristics
    // being added to the operation elsewhere (their key check waits).
    if (auto locked = c.QueryValues("SELECT 1 FROM operations WHERE id = $1 FOR UPDATE", plan.OperationID); !locked)
      return locked.error();
    auto current = pg::ListCharacteristics(c, plan.OperationID, pg::RowLock::ForWrite);
    if (!current) return current.error();
    if (ByID(*current) != ByID(plan.Expected)) return ErrCatalogChanged;
    ImportOutcome out;
    std::vector<AuditEntry> records;
    for (const ImportItem& item : plan.Items) {
      int64_t id = item.Passport.ID;
      AuditEntry record = audit;
      record.Entity = "characteristic";
      record.Details = item.Details;
      if (id == 0) {
        Characteristic ch = item.Passport;
        ch.OperationID = plan.OperationID;
        auto created = pg::InsertCharacteristic(c, ch);
        if (!created) return created.error();
        id = *created;
        record.Action = "create";
        ++out.Created;
      } else if (item.Changed) {
        // A passport whose limits are fixed keeps its chart and subgroup
        // size: the import stops whole and names the characteristic.
        auto before = std::find_if(current->begin(), current->end(), [id](const auto& ch) { return ch.ID == id; });
        if (before != current->end()) {
          if (auto kept = pg::KeepBaselineChart(c, *before, item.Passport); !kept) {
            return util::Error("характеристика «" + before->Name + "»: " + kept.error().message(),
                               &ErrBaselineKeepsChart);
          }
        }
        if (auto st = pg::UpdatePassport(c, item.Passport); !st) return st.error();
        record.Action = "update";
        ++out.Updated;
      } else {
        ++out.Unchanged;
      }
      if (!record.Action.empty()) {
        record.EntityID = id;
        records.push_back(std::move(record));
      }
      if (item.Cells.empty()) continue;
      if (auto st = AppendToDraft(c, id, item, plan.UserID); !st) return st.error();
      out.Values += static_cast<int64_t>(item.Cells.size());
    }
    for (const AuditEntry& record : records) {
      if (auto st = pg::AppendAudit(c, record); !st) return st.error();
    }
    return out;
  });
}

}  // namespace store
