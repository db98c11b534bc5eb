// Helpers of the workbook tests: a whole PNG, and the reading back of a
// workbook by a real XLSX reader (check_workbook.py over python3-openpyxl).
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "store/store_testing.h"

namespace report_test {

using Json = nlohmann::ordered_json;

inline void Chunk(std::string& out, const std::string& type, const std::string& data) {
  auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
  };
  be32(static_cast<uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A whole PNG of w × h pixels of one colour; with a resolution in pixels per
// metre when dpm is not 0.
inline std::string Png(uint32_t w, uint32_t h, uint32_t dpm = 0) {
  std::string raw;
  for (uint32_t y = 0; y < h; ++y) {
    raw += '\0';
    for (uint32_t x = 0; x < w; ++x) raw += "\xC8\x64\x32";
  }
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  packed.resize(size);
  std::string ihdr;
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) ihdr += static_cast<char>((v >> s) & 0xFF);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  std::string out = "\x89PNG\r\n\x1a\n";
  Chunk(out, "IHDR", ihdr);
  if (dpm != 0) {
    std::string phys;
    for (uint32_t v : {dpm, dpm})
      for (int s = 24; s >= 0; s -= 8) phys += static_cast<char>((v >> s) & 0xFF);
    phys += '\x01';
    Chunk(out, "pHYs", phys);
  }
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", "");
  return out;
}

// The reader's verdict on a workbook: "" when it opened the file and every
// check of `check` passed, otherwise what it printed.
// With KVARTA_KEEP_WORKBOOKS set to a folder, each checked workbook is also
// kept there as <check>.xlsx (tools/render-workbook shows them).
inline std::string ReadBack(const std::string& bytes, const std::string& check, const Json& facts = Json::object()) {
  if (const char* keep = std::getenv("KVARTA_KEEP_WORKBOOKS"))
    std::ofstream(std::string(keep) + "/" + check + ".xlsx", std::ios::binary) << bytes;
  store::testing::TempDir dir;
  std::ofstream(dir.File("book.xlsx"), std::ios::binary) << bytes;
  std::ofstream(dir.File("facts.json")) << facts.dump();
  const std::string log = dir.File("log.txt");
  const std::string cmd = "/usr/bin/python3 " + std::string(KVARTA_WORKBOOK_CHECKER) + " " + check + " " +
                          dir.File("book.xlsx") + " " + dir.File("facts.json") + " > " + log + " 2>&1";
  const int rc = std::system(cmd.c_str());
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  if (rc == 0) return "";
  return "проверка " + check + " не прошла:\n" + text.str();
}

}  // namespace report_test
