// The passport rows 5–9 that the SPC and the attribute protocols share: the
// number, date, controller, workshop, product, drawing and batch, the
// instrument when given, and the verification warning merged over A9:H9.
#pragma once

#include "report/styles.h"
#include "report/workbook.h"
#include "report/xlsx.h"

namespace report {

void writeSPCPassport(Sheet& sheet, const Styles& st, const Request& req);

}  // namespace report
