// File names of the workbooks and the Content-Disposition that carries them.
#pragma once

#include <string>
#include <string_view>

namespace report {

// Each name's part between its prefix and ".xlsx" is cut to at most 200
// bytes of UTF-8 (at a character boundary).

// "SPC_" + the protocol number, else the parameter name, else "protocol",
// trimmed, spaces replaced by "_", + ".xlsx".
std::string ReportFilename(std::string_view protocolNo, std::string_view paramName);

// "GRR_" + the trimmed protocol number, else parameter name, else "GRR",
// with space " $ & ' + , / : ; = @ \ each replaced by "_", + ".xlsx".
std::string GrrFilename(std::string_view protocolNo, std::string_view paramName);

// "Сводка", then the trimmed from and to when not empty, joined by "_", the
// same characters replaced as in grrFilename, + ".xlsx".
std::string SummaryFilename(std::string_view from, std::string_view to);

// attachment; filename="<plain>"; filename*=UTF-8''<name percent-encoded>
std::string ContentDisposition(std::string_view plain, std::string_view name);

}  // namespace report
