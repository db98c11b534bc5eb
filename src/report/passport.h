// The passport rows 5–9 that the SPC and the attribute protocols share: the
// number, date, controller, workshop, product, drawing and batch, the
// instrument when given, and the verification warning merged over A9:H9.
#pragma once

#include <string_view>

#include "report/styles.h"
#include "report/workbook.h"
#include "report/xlsx.h"

namespace report {

void WriteSPCPassport(Sheet& sheet, const Styles& st, const Request& req);

// The head of both protocols: the title and subtitle over A1:H1 and A2:H2,
// the voiding banner, the passport heading and its rows.
void WriteProtocolHead(Workbook& book, Sheet& sheet, const Styles& st, const Request& req, std::string_view title,
                       std::string_view subtitle);

}  // namespace report
