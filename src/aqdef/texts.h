// The reader's fixed texts. An error names the place where reading
// stopped: "<file>, строка <n>" and, for a field, ", поле <key>".
#pragma once

#include <string_view>

namespace aqdef {

inline constexpr std::string_view kPlaceText = "%s, строка %d";
inline constexpr std::string_view kFieldPlaceText = "%s, строка %d, поле %s";

inline constexpr std::string_view kEmptyFileText = "%s: файл пуст";
inline constexpr std::string_view kNoCharacteristicsText = "в файле нет ни одной характеристики (полей K2xxx)";
inline constexpr std::string_view kTooManyValuesText = "%s: значений больше %d — импорт отклонён";
inline constexpr std::string_view kStrayLineText = "%s: строка не является полем K и строкой значений: %q";
inline constexpr std::string_view kBadIndexText = "%s: неверный номер после «/»";
inline constexpr std::string_view kIndexOverCountText = "%s: характеристики %d нет — по K0100 их %d";
inline constexpr std::string_view kUnknownCharacteristicText = "%s: характеристика %d не описана в файле";
inline constexpr std::string_view kBadNumberText = "%s: не число: %q";
inline constexpr std::string_view kBadIntegerText = "%s: не целое число: %q";
inline constexpr std::string_view kBadKindText =
    "%s: вид признака должен быть 0 (количественный) или 1 (альтернативный): %q";
inline constexpr std::string_view kAllowanceWithoutNominalText =
    "%s: допуск задан отклонением, но номинал K2101 не указан";
inline constexpr std::string_view kFieldWithoutValueText = "%s: поле значения без K0001 перед ним";
inline constexpr std::string_view kAllValuesIndexText = "%s: K0001 не может относиться ко всем характеристикам (/0)";
inline constexpr std::string_view kTooManyChunksText = "%s: значений в строке больше, чем характеристик (%d)";
inline constexpr std::string_view kBadCountText = "%s: K0100 должно быть целым числом от 1: %q";

inline constexpr std::string_view kNoCountNote =
    "Число характеристик (K0100) в файле не указано — характеристики определены по полям.";
inline constexpr std::string_view kCountDiffersNote = "По K0100 характеристик %d, описано %d.";

}  // namespace aqdef
