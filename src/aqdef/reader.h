// Reading AQDEF files: one .dfq, or a .dfd description followed by its .dfx
// values, fed in that order into one Reader.
//
// Lines are K-fields "Kxxxx[/i] value" (a missing /i is 1, /0 applies to
// every characteristic, or every part) or compact value lines: the values
// of one measured part for characteristics 1, 2, … separated by 0x0F, each
// made of fields separated by 0x14 (value, attribute, date, events, batch,
// nest, operator, machine, process parameter, gauge). Fields this system
// does not use are passed over; a field repeated for the same index
// replaces the earlier one, and a characteristic's own field wins over a /0
// field whatever their order.
//
// The values fields K0002–K0012 belong to the last K0001 of their
// characteristic. Reading stops at the first fault with an error that names
// the file, the line and the field ("three.dfq, строка 12, поле K2101/3:
// не число: \"abc\""), and at the value past the limit, so a huge file is
// refused as soon as it shows itself to be one.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aqdef/records.h"
#include "util/error.h"

namespace aqdef {

// The most values one import takes.
inline constexpr size_t kMaxValues = 500000;
// The file has more values than the reader takes (the message says where).
inline const util::ErrorClass ErrTooManyValues{"значений больше, чем принимает импорт"};

class Reader {
 public:
  explicit Reader(size_t maxValues = kMaxValues) : maxValues_(maxValues) {}

  // Reads one file (its bytes in UTF-8 or Windows-1251, see encoding.h).
  util::Status Feed(std::string_view fileName, std::string_view bytes);
  // What the files say. Fails when a field given for a characteristic
  // cannot be read (its place named) or no characteristic is described.
  util::Result<File> Finish();

 private:
  // Where a line or field is, named only when an error or a kept field
  // needs the text: "<file>, строка <n>[, поле <key>]".
  struct Place {
    std::string_view File;
    int Line = 0;
    std::string_view Field;  // empty for a whole line
    std::string Text() const;
  };
  struct Raw {
    std::string Text;
    std::string Place;  // "<file>, строка <n>, поле <key>"
  };
  struct CharState {
    int Part = 1;
    std::map<int, Raw> Fields;
    std::vector<Value> Values;
  };

  util::Status Line(std::string_view line, const Place& place);
  util::Status Field(int key, int index, std::string_view text, const Place& place);
  util::Status ValueField(int key, int index, std::string_view text, const Place& place);
  util::Status CompactLine(std::string_view line, const Place& place);
  util::Status AddValue(int index, Value v, const Place& place);

  const size_t maxValues_;
  std::vector<std::string> encodings_;
  std::optional<int> count_;  // K0100
  int currentPart_ = 1;
  std::map<int, std::map<int, Raw>> parts_;
  std::map<int, Raw> partDefaults_;
  std::map<int, CharState> chars_;
  std::map<int, Raw> charDefaults_;
  size_t valueCount_ = 0;
};

}  // namespace aqdef
