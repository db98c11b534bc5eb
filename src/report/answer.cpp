#include "report/answer.h"

#include <nlohmann/json.hpp>

#include "json/json.h"
#include "report/filename.h"
#include "report/texts.h"

namespace report {

void writeErr(http::ResponseWriter& w, int status, std::string_view message) {
  json::Json body = json::Json::object();
  body["error"] = std::string(message);
  auto encoded = json::write(body);  // a text member always encodes
  std::string out;
  for (char c : encoded ? *encoded : std::string(R"({"error":""})")) {
    // These three appear only inside the message's string.
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else {
      out += c;
    }
  }
  out += '\n';
  w.header().set("Content-Type", "application/json; charset=utf-8");
  w.writeHeader(status);
  w.write(out);
}

void sendWorkbook(http::ResponseWriter& w, const std::string& bytes, std::string_view plain, std::string_view name) {
  w.header().set("Content-Type", std::string(text::kXLSXType));
  w.header().set("Content-Disposition", contentDisposition(plain, name));
  w.header().set("Content-Length", std::to_string(bytes.size()));
  w.writeHeader(200);
  w.write(bytes);
}

}  // namespace report
