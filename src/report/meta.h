// The document passport of every protocol workbook and its void notice.
#pragma once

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

  // "" when VoidedAt is blank; otherwise "⛔ ПРОТОКОЛ АННУЛИРОВАН " + VoidedAt,
  // " · " + VoidedBy and " · причина: " + VoidReason when given, and
  // " — документ недействителен, использованию не подлежит".
  std::string VoidNotice() const;
};

}  // namespace report
