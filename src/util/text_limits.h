// The longest free texts the system takes from a client, all in one table.
//
// Lengths are counted in characters (Unicode code points). A text over its
// limit in a request body is refused with 422 and "<what> длиннее <N>
// символов", and nothing is stored; texts stored before a limit existed stay
// readable as they are. A text that comes in a header (the name a client
// claims for a failed sign-in) is cleaned and cut instead of refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/error.h"

namespace util {

struct TextLimit {
  std::string_view What;  // the field as the refusal names it
  size_t Chars;
};

namespace limits {

// Catalogue.
inline constexpr TextLimit kUserName{"Имя пользователя", 100};
inline constexpr TextLimit kProductName{"Наименование изделия", 200};
inline constexpr TextLimit kDrawingNo{"Номер чертежа", 100};
inline constexpr TextLimit kOperationName{"Наименование операции", 200};
inline constexpr TextLimit kWorkshop{"Название цеха", 100};
inline constexpr TextLimit kCharacteristicName{"Наименование характеристики", 200};
inline constexpr TextLimit kUnit{"Единица измерения", 20};
inline constexpr TextLimit kCharacteristicNumber{"Номер характеристики", 50};
inline constexpr TextLimit kInstrumentDesignation{"Обозначение средства измерения", 100};
inline constexpr TextLimit kInstrumentKind{"Тип средства измерения", 100};
inline constexpr TextLimit kInstrumentNote{"Примечание к средству измерения", 1000};
// The reason an engineer may give with a catalogue change (audit trail).
inline constexpr TextLimit kChangeReason{"Причина изменения", 1000};

// Journal: protocols, drafts, process events.
inline constexpr TextLimit kProtocolNo{"Номер протокола", 200};
inline constexpr TextLimit kParamName{"Наименование параметра", 200};
inline constexpr TextLimit kPartName{"Наименование детали", 200};
inline constexpr TextLimit kOperator{"Имя оператора", 100};
inline constexpr TextLimit kBatchNo{"Номер партии", 100};
// Well below the 32,767 characters a workbook cell holds: the banner of a
// voided protocol always fits.
inline constexpr TextLimit kVoidReason{"Причина аннулирования", 1000};
inline constexpr TextLimit kEventType{"Тип события", 100};
inline constexpr TextLimit kEventComment{"Комментарий к событию", 1000};

// Configuration document (its lists are checked item by item).
inline constexpr TextLimit kOperatorItem{"Имя оператора в справочнике", 100};
inline constexpr TextLimit kUnitItem{"Единица измерения в справочнике", 20};
inline constexpr TextLimit kEventTypeItem{"Тип события в справочнике", 100};
// A template of 100 characters and a workshop name of 100 give a number of a
// few thousand characters at most; a number over kProtocolNo is not drawn.
inline constexpr TextLimit kProtocolTemplate{"Шаблон номера протокола", 100};
inline constexpr TextLimit kSignRole{"Должность в строке подписи", 100};
inline constexpr TextLimit kSignName{"Имя в строке подписи", 100};

// The name a client claims in "X-User-Name" where nobody is signed in.
inline constexpr size_t kClaimedNameChars = 100;

}  // namespace limits

// Error "<what> длиннее <chars> символов" when the text has more characters
// than the limit; success otherwise.
Status CheckLength(std::string_view text, const TextLimit& limit);

// A text from a header made safe to store and show: malformed UTF-8
// replaced, control characters and those that change the direction of
// text removed, cut to at most maxChars characters.
std::string CleanHeaderText(std::string_view text, size_t maxChars);

}  // namespace util
