// The document passport of every protocol workbook and its void notice.
#pragma once

#include <cstdint>
#include <string>

namespace report {

// All members are texts; an empty text means the item is not given.
struct Meta {
  std::string ProtocolNo;
  std::string Date;  // as shown to the user; also read for the verification check
  std::string Operator;
  std::string Workshop;
  std::string PartName;
  std::string DrawingNo;
  std::string BatchNo;
  std::string VoidedAt;
  std::string VoidedBy;
  std::string VoidReason;
  // The audit chain's head the protocol was stored with; 0 and "" when the
  // protocol carries none.
  int64_t AnchorRecord = 0;
  std::string AnchorHash16;

  // "" when VoidedAt is blank; otherwise "⛔ ПРОТОКОЛ АННУЛИРОВАН " + VoidedAt,
  // " · " + VoidedBy and " · причина: " + VoidReason when given, and
  // " — документ недействителен, использованию не подлежит".
  std::string VoidNotice() const;

  // "Журнал аудита: запись № N · отпечаток H"; "" without an anchor.
  std::string AnchorLine() const;
};

}  // namespace report
