// Helpers of the configuration tests: an in-memory backend that can be told
// to fail, and a private folder for configuration files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "refdata/cache.h"

namespace refdata::testing {

class MemoryBackend : public Backend {
 public:
  explicit MemoryBackend(std::optional<std::string> text = std::nullopt) : text_(std::move(text)) {}

  util::Result<StoredText> LoadJSON() override {
    std::lock_guard lock(mu_);
    ++loads_;
    if (failLoad_) return util::Error("disk I/O error");
    if (!text_) return StoredText{};
    return StoredText{*text_, true};
  }
  util::Status SaveJSON(std::string_view text, const AuditNote&) override {
    std::lock_guard lock(mu_);
    if (failSave_) return util::Error("database is locked");
    text_ = std::string(text);
    ++saves_;
    return {};
  }

  // Stamped: behaves as a database shared by several processes (Version
  // counts the saves; Update holds the document from read to write).
  void Stamp() { stamped_ = true; }
  util::Result<std::string> Update(const std::function<util::Result<std::string>(const StoredText&)>& change) override {
    std::lock_guard hold(updateMu_);
    return Backend::Update(change);
  }
  util::Result<std::optional<int64_t>> Version() override {
    std::lock_guard lock(mu_);
    if (!stamped_) return std::optional<int64_t>();
    return std::optional<int64_t>(saves_);
  }

  std::optional<std::string> Text() {
    std::lock_guard lock(mu_);
    return text_;
  }
  void SetText(std::string text) {
    std::lock_guard lock(mu_);
    text_ = std::move(text);
  }
  void FailLoad(bool f) {
    std::lock_guard lock(mu_);
    failLoad_ = f;
  }
  void FailSave(bool f) {
    std::lock_guard lock(mu_);
    failSave_ = f;
  }
  int Saves() {
    std::lock_guard lock(mu_);
    return saves_;
  }
  int Loads() {
    std::lock_guard lock(mu_);
    return loads_;
  }

 private:
  std::mutex updateMu_;  // taken before mu_
  std::mutex mu_;
  std::atomic<bool> stamped_ = false;
  std::optional<std::string> text_;
  bool failLoad_ = false;
  bool failSave_ = false;
  int saves_ = 0;
  int loads_ = 0;
};

// A fresh folder; SPC_CONFIG points at "spc-config.json" inside it (not
// created) for the folder's lifetime.
class ConfigFolder {
 public:
  ConfigFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvarta-refdata-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = tmpl;
    setenv("SPC_CONFIG", File().c_str(), 1);
  }
  ~ConfigFolder() {
    unsetenv("SPC_CONFIG");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ConfigFolder(const ConfigFolder&) = delete;
  ConfigFolder& operator=(const ConfigFolder&) = delete;

  std::string File() const { return (path_ / "spc-config.json").string(); }
  void Write(const std::string& text) const { std::ofstream(File(), std::ios::binary) << text; }
  std::optional<std::string> Read() const {
    std::ifstream in(File(), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace refdata::testing
