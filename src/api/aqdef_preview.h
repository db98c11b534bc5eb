// The preview of an AQDEF import: what the file would change in the chosen
// operation, item by item, and the plan the store applies when confirmed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "aqdef/records.h"
#include "store/import_records.h"
#include "store/journal_records.h"
#include "store/records.h"
#include "util/error.h"

namespace api {

// The file does not fit the operation (no matching part, a repeated number,
// a passport the catalogue would refuse): answered 422 with the message.
inline const util::ErrorClass ErrImportRefused{"импорт отклонён"};

// Said in every preview: what of the file is shown but not kept.
inline constexpr std::string_view kNotKeptText =
    "Даты, операторы и средства измерения из файла показаны для сверки и не сохраняются: черновик хранит только "
    "значения и номер партии.";

// Said when a characteristic's decimals (K2022) are not 0…6: the passport
// keeps its own.
inline constexpr std::string_view kDecimalsPassedOverText =
    "Характеристика «%s»: число знаков после запятой (K2022) %d вне 0…6 — в паспорт не перенесено.";

struct AqdefItem {
  std::optional<std::string> Number;   // K2001
  std::string Status;                  // "new", "changed" or "unchanged"
  std::string Changes;                 // "label: old → new; …" of a changed one
  store::Characteristic Passport;      // as it will be stored (ID 0: new)
  std::vector<aqdef::Value> Values;    // appended to the draft, in order
  std::vector<aqdef::Value> Excluded;  // marked 129 (or another code): left out
  int64_t Skipped = 0;                 // marked 255 or 256: not measured
  int64_t DraftCells = 0;              // filled cells already in the draft
  std::string BatchNo;                 // what the draft's batch becomes ("" unchanged)
};

struct AqdefPreview {
  std::string ID;
  std::vector<std::string> Files;
  std::string Encoding;
  store::Product Product;
  store::Operation Operation;
  std::optional<std::string> PartNumber;
  std::optional<std::string> PartName;
  std::vector<std::string> Notes;
  std::vector<AqdefItem> Items;
  store::ImportPlan Plan;
};

// Builds the preview of the file for the operation of the product, given the
// operation's characteristics and the draft of each (none: nullopt).
// The part is the one whose K1001 is the product's drawing number (a file of
// one part without K1001 is taken with a note); a characteristic matches by
// its K2001 number, or by name when the file gives no number. Fields the
// file does not give keep their catalogue values; a new characteristic is
// variable with subgroup 1 unless the file says otherwise.
util::Result<AqdefPreview> BuildAqdefPreview(
    const aqdef::File& file, const store::Product& product, const store::Operation& operation,
    const std::vector<store::Characteristic>& existing,
    const std::function<std::optional<store::Session>(int64_t characteristicID)>& draftOf);

}  // namespace api
