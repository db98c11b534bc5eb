// What an AQDEF file says, as the reader hands it on: parts, their
// characteristics and the values of each, in file order. Texts are UTF-8
// and trimmed; a field the file does not give is absent.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace aqdef {

// Attribute codes of a value (K0002).
inline constexpr int kValid = 0;
inline constexpr int kExcluded = 129;
inline constexpr int kDisabled = 255;
inline constexpr int kNotMeasured = 256;

// One value of a characteristic (K0001 and the fields that follow it, or
// one characteristic's part of a compact value line).
struct Value {
  std::string Text;  // K0001 as written (a decimal point or comma)
  int Attribute = kValid;
  std::string Date;      // K0004 as written
  std::string Batch;     // K0006
  std::string Operator;  // K0008
  std::string Gauge;     // K0012
};

struct Characteristic {
  int Index = 0;                      // its /i in the file, from 1
  std::optional<std::string> Number;  // K2001
  std::optional<std::string> Name;    // K2002
  bool Attributive = false;           // K2004: 0 variable, 1 attribute
  bool KindGiven = false;             // whether K2004 was given
  std::optional<int> Decimals;        // K2022
  std::optional<double> Nominal;      // K2101
  // K2110/K2111, or the nominal plus the allowances K2112/K2113 when the
  // limits themselves are not given.
  std::optional<double> Lower;
  std::optional<double> Upper;
  std::optional<std::string> Unit;  // K2142
  std::vector<Value> Values;
};

struct Part {
  std::optional<std::string> Number;            // K1001
  std::optional<std::string> Name;              // K1002
  std::vector<Characteristic> Characteristics;  // by index
};

struct File {
  std::string Encoding;            // "UTF-8", "Windows-1251", or both joined
  std::vector<Part> Parts;         // at least one
  std::vector<std::string> Notes;  // what was passed over, in Russian
  size_t ValueCount = 0;
};

}  // namespace aqdef
