#include "api/aqdef_preview.h"

#include <map>
#include <set>

#include "api/catalog.h"
#include "api/text_checks.h"
#include "util/format.h"
#include "util/utf8.h"

namespace api {

namespace {

util::Error Refused(std::string message) { return util::Error(std::move(message), &ErrImportRefused); }

std::string Trimmed(const std::optional<std::string>& s) { return s ? util::TrimSpace(*s) : std::string(); }

util::Result<const aqdef::Part*> ChoosePart(const aqdef::File& file, const store::Product& product,
                                            std::vector<std::string>& notes) {
  const std::string drawing = util::TrimSpace(product.DrawingNo);
  std::vector<std::string> named;
  for (const aqdef::Part& p : file.Parts) {
    if (p.Number && !drawing.empty() && Trimmed(p.Number) == drawing) return &p;
    if (p.Number) named.push_back("«" + Trimmed(p.Number) + "»");
  }
  if (file.Parts.size() == 1 && !file.Parts[0].Number) {
    notes.push_back(
        util::Format("Номер детали (K1001) в файле не указан — значения отнесены к изделию «%s».", product.Name));
    return &file.Parts[0];
  }
  std::string list;
  for (size_t i = 0; i < named.size(); ++i) list += (i > 0 ? ", " : "") + named[i];
  if (drawing.empty())
    return Refused(
        util::Format("у изделия «%s» не задан чертёж № — деталь файла (%s) не с чем сопоставить", product.Name, list));
  return Refused(util::Format("в файле нет детали с номером «%s» (чертёж № изделия «%s»); в файле: %s", drawing,
                              product.Name, list));
}

// The catalogue's passport for the file's characteristic: the matched one
// with the fields the file gives, or a new one. Decimals (K2022) outside
// what the catalogue takes are passed over with a note.
store::Characteristic PassportOf(const aqdef::Characteristic& f, const store::Characteristic* matched,
                                 int64_t operationID, std::vector<std::string>& notes) {
  store::Characteristic c;
  if (matched != nullptr) {
    c = *matched;
  } else {
    c.OperationID = operationID;
    c.DataKind = store::kDataKindVariable;
    c.SubgroupSize = 1;
    c.Active = true;
    c.Distribution = "normal";
    c.Name = util::Format("Характеристика %s", f.Number ? Trimmed(f.Number) : std::to_string(f.Index));
  }
  if (f.Name && !Trimmed(f.Name).empty()) c.Name = Trimmed(f.Name);
  if (f.Number && !Trimmed(f.Number).empty()) c.Number = Trimmed(f.Number);
  if (f.Unit) c.Unit = Trimmed(f.Unit);
  if (f.Nominal) c.Nominal = f.Nominal;
  if (f.Lower) c.LSL = f.Lower;
  if (f.Upper) c.USL = f.Upper;
  if (f.KindGiven) c.DataKind = f.Attributive ? store::kDataKindAttribute : store::kDataKindVariable;
  if (f.Decimals && *f.Decimals >= kMinDecimals && *f.Decimals <= kMaxDecimals) {
    c.Decimals = *f.Decimals;
  } else if (f.Decimals) {
    notes.push_back(util::Format(kDecimalsPassedOverText, c.Name, *f.Decimals));
  }
  return c;
}

}  // namespace

util::Result<AqdefPreview> BuildAqdefPreview(const aqdef::File& file, const store::Product& product,
                                             const store::Operation& operation,
                                             const std::vector<store::Characteristic>& existing,
                                             const std::function<std::optional<store::Session>(int64_t)>& draftOf) {
  AqdefPreview out;
  out.Encoding = file.Encoding;
  out.Product = product;
  out.Operation = operation;
  out.Notes = file.Notes;
  auto part = ChoosePart(file, product, out.Notes);
  if (!part) return part.error();
  out.PartNumber = (*part)->Number;
  out.PartName = (*part)->Name;
  out.Plan.OperationID = operation.ID;
  out.Plan.Expected = existing;

  std::map<std::string, const store::Characteristic*> byNumber;
  std::map<std::string, std::vector<const store::Characteristic*>> byName;
  for (const store::Characteristic& c : existing) {
    byName[c.Name].push_back(&c);
    if (!c.Number || c.Number->empty()) continue;
    if (byNumber.contains(*c.Number))
      return Refused(util::Format("в операции «%s» несколько характеристик с номером «%s» — исправьте справочник",
                                  operation.Name, *c.Number));
    byNumber[*c.Number] = &c;
  }

  std::set<std::string> seen;
  std::set<int64_t> taken;
  for (const aqdef::Characteristic& f : (*part)->Characteristics) {
    const std::string number = Trimmed(f.Number);
    if (!number.empty() && !seen.insert(number).second)
      return Refused(util::Format("номер характеристики «%s» повторяется в файле", number));
    const store::Characteristic* matched = nullptr;
    if (!number.empty()) {
      if (auto it = byNumber.find(number); it != byNumber.end()) matched = it->second;
    } else if (auto it = byName.find(Trimmed(f.Name)); it != byName.end() && it->second.size() == 1) {
      matched = it->second.front();
    }
    if (matched != nullptr && !taken.insert(matched->ID).second)
      return Refused(util::Format("характеристика «%s» указана в файле дважды", matched->Name));

    AqdefItem item;
    item.Number = f.Number;
    item.Passport = PassportOf(f, matched, operation.ID, out.Notes);
    const std::string label = number.empty() ? item.Passport.Name : number;
    if (auto fault = ValidCharacteristic(item.Passport))
      return Refused(util::Format("характеристика %s: %s", label, *fault));
    if (auto st = CheckTexts(item.Passport); !st)
      return Refused(util::Format("характеристика %s: %s", label, st.error().message()));
    if (matched == nullptr) {
      item.Status = "new";
    } else {
      item.Changes = CharDiff(*matched, item.Passport);
      if (matched->Number != item.Passport.Number) {
        const std::string numberChange = util::Format("номер: %s → %s", matched->Number.value_or("—"),
                                                      item.Passport.Number.value_or("—"));
        item.Changes = item.Changes.empty() ? numberChange : item.Changes + "; " + numberChange;
      }
      item.Status = item.Changes.empty() ? "unchanged" : "changed";
    }

    store::ImportItem planned;
    planned.Passport = item.Passport;
    planned.Changed = item.Status == "changed";
    planned.Details = matched == nullptr ? util::Format("импорт AQDEF: %s (LSL %s, USL %s)", item.Passport.Name,
                                                        FmtOptF(item.Passport.LSL), FmtOptF(item.Passport.USL))
                                         : util::Format("импорт AQDEF: %s: %s", item.Passport.Name, item.Changes);
    for (const aqdef::Value& v : f.Values) {
      if (v.Attribute == aqdef::kValid) {
        item.Values.push_back(v);
        planned.Cells.push_back(v.Text);
      } else if (v.Attribute == aqdef::kDisabled || v.Attribute == aqdef::kNotMeasured) {
        ++item.Skipped;
      } else {
        item.Excluded.push_back(v);
      }
    }
    std::optional<store::Session> draft = matched != nullptr ? draftOf(matched->ID) : std::nullopt;
    if (draft) {
      std::vector<std::string>& cells = draft->Cells;
      while (!cells.empty() && cells.back().empty()) cells.pop_back();
      item.DraftCells = static_cast<int64_t>(cells.size());
    }
    // The batch of the part measured last, whatever its value's mark.
    if ((!draft || draft->BatchNo.empty()) && !item.Values.empty()) item.BatchNo = f.Values.back().Batch;
    planned.BatchNo = item.BatchNo;
    out.Plan.Items.push_back(std::move(planned));
    out.Items.push_back(std::move(item));
  }
  return out;
}

}  // namespace api
