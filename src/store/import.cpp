// Applying an import of measuring-machine files: characteristics created or
// changed and values appended to drafts, in one transaction.
#include <algorithm>

#include "store/rows.h"
#include "store/sqlite_store.h"

namespace store {

namespace {

std::vector<Characteristic> ByID(std::vector<Characteristic> list) {
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.ID < b.ID; });
  return list;
}

// Appends the cells to the characteristic's draft, opening one when it has
// none. Blank cells at the end of the draft (an unfilled grid) go first, so
// the values follow the last one typed.
util::Status AppendToDraft(sqlite::Connection& c, int64_t characteristicID, const ImportItem& item,
                           std::optional<int64_t> userID) {
  auto draft = detail::DraftOf(c, characteristicID);
  if (!draft && draft.error().Is(ErrNotFound)) {
    auto st = c.Prepare("INSERT INTO sessions (characteristic_id, user_id) VALUES (?, ?)");
    if (!st) return st.error();
    if (auto ran = WrapConstraint(st->BindAll(characteristicID, userID).Run()); !ran) return ran;
    draft = detail::DraftOf(c, characteristicID);
  }
  if (!draft) return draft.error();
  std::vector<std::string> cells = std::move(draft->Cells);
  while (!cells.empty() && cells.back().empty()) cells.pop_back();
  cells.insert(cells.end(), item.Cells.begin(), item.Cells.end());
  auto text = detail::EncodeCells(cells);
  if (!text) return text.error();
  const std::string batch = draft->BatchNo.empty() ? item.BatchNo : draft->BatchNo;
  auto st = c.Prepare("UPDATE sessions SET values_json = ?, batch_no = ? WHERE id = ?");
  if (!st) return st.error();
  util::Status ran = st->BindAll(*text, batch, draft->ID).Run();
  return MustAffect(ran, c.Changes());
}

}  // namespace

util::Result<ImportOutcome> SqliteStore::ApplyImport(const ImportPlan& plan, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&](sqlite::Connection& c) -> util::Result<ImportOutcome> {
    auto current = detail::ListCharacteristics(c, plan.OperationID);
    if (!current) return current.error();
    if (ByID(*current) != ByID(plan.Expected)) return ErrCatalogChanged;
    ImportOutcome out;
    for (const ImportItem& item : plan.Items) {
      int64_t id = item.Passport.ID;
      AuditEntry record = audit;
      record.Entity = "characteristic";
      record.Details = item.Details;
      if (id == 0) {
        Characteristic ch = item.Passport;
        ch.OperationID = plan.OperationID;
        auto created = detail::InsertCharacteristic(c, ch);
        if (!created) return created.error();
        id = *created;
        record.Action = "create";
        ++out.Created;
      } else if (item.Changed) {
        // A passport whose limits are fixed keeps its chart and subgroup
        // size: the import stops whole and names the characteristic.
        auto before = std::find_if(current->begin(), current->end(), [id](const auto& ch) { return ch.ID == id; });
        if (before != current->end()) {
          if (auto kept = detail::KeepBaselineChart(c, *before, item.Passport); !kept) {
            return util::Error("характеристика «" + before->Name + "»: " + kept.error().message(),
                               &ErrBaselineKeepsChart);
          }
        }
        if (auto st = detail::UpdatePassport(c, item.Passport); !st) return st.error();
        record.Action = "update";
        ++out.Updated;
      } else {
        ++out.Unchanged;
      }
      if (!record.Action.empty()) {
        record.EntityID = id;
        if (auto st = detail::AppendAudit(c, record); !st) return st.error();
      }
      if (item.Cells.empty()) continue;
      if (auto st = AppendToDraft(c, id, item, plan.UserID); !st) return st.error();
      out.Values += static_cast<int64_t>(item.Cells.size());
    }
    return out;
  });
}

}  // namespace store
