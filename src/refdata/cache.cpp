#include "refdata/cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include "util/format.h"

namespace refdata {

namespace {

// The file's whole text; none when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

util::Error FileError(const std::string& path, int err) {
  return util::Errorf("запись файла конфига %s: %s", path, std::strerror(err));
}

// Writes a sibling temporary file (0644) and renames it over path, so a
// failed write never leaves a half-written document behind.
util::Status WriteFile(const std::string& path, std::string_view text) {
  const std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return FileError(path, errno);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      return FileError(path, err);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return FileError(path, err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return FileError(path, err);
  }
  return {};
}

}  // namespace

std::string ConfigFilePath() {
  const char* v = std::getenv("SPC_CONFIG");
  if (v != nullptr && *v != '\0') return v;
  return "spc-config.json";
}

ConfigCache::ConfigCache() : ConfigCache([] { return std::time(nullptr); }) {}

ConfigCache::ConfigCache(Clock clock) : clock_(std::move(clock)) {}

util::Status ConfigCache::UseBackend(std::shared_ptr<Backend> backend) {
  std::unique_lock lock(mu_);
  backend_ = std::move(backend);
  cached_.reset();
  if (!backend_) return {};
  auto stored = backend_->LoadJSON();
  if (!stored) return util::Errorf("чтение конфига из БД: %w", stored.error());
  if (stored->Found) return {};

  Config taken = DefaultConfig();
  if (auto text = ReadFile(ConfigFilePath())) taken = LayOverText(std::move(taken), *text);
  auto encoded = EncodeStored(taken);
  if (!encoded) return util::Errorf("миграция конфига в БД: %v", encoded.error());
  if (auto st = backend_->SaveJSON(*encoded, AuditNote{}); !st)
    return util::Errorf("миграция конфига в БД: %w", st.error());
  return {};
}

std::shared_ptr<const Config> ConfigCache::CurrentLocked() {
  if (cached_) return cached_;
  std::optional<std::string> text;
  if (backend_) {
    // The stamp before the text: a save in between makes the next check
    // reload once more, never keep an old copy.
    auto version = backend_->Version();
    cachedVersion_ = version ? *version : std::nullopt;
    if (auto stored = backend_->LoadJSON(); stored && stored->Found) text = std::move(stored->Text);
  } else {
    text = ReadFile(ConfigFilePath());
  }
  cached_ = std::make_shared<const Config>(text ? LayOverText(DefaultConfig(), *text) : DefaultConfig());
  return cached_;
}

util::Status ConfigCache::StoreLocked(const std::string& text, const AuditNote& audit) {
  if (backend_) return backend_->SaveJSON(text, audit);
  return WriteFile(ConfigFilePath(), text);
}

bool ConfigCache::FreshLocked() {
  if (!backend_) return true;
  auto version = backend_->Version();
  if (!version || !*version) return true;  // no stamp, or none readable: the copy stands
  return cachedVersion_ == *version;
}

Config ConfigCache::Load() {
  {
    std::shared_lock lock(mu_);
    if (cached_ && FreshLocked()) return *cached_;
  }
  std::unique_lock lock(mu_);
  if (cached_ && !FreshLocked()) cached_.reset();
  return *CurrentLocked();
}

util::Result<Config> ConfigCache::Save(Config c, const AuditNote& audit) {
  auto checked = Normalize(std::move(c));
  if (!checked) return checked.error();
  auto text = EncodeStored(*checked);
  if (!text) return text.error();
  auto next = std::make_shared<const Config>(std::move(*checked));

  std::unique_lock lock(mu_);
  if (auto st = StoreLocked(*text, audit); !st) return st.error();
  cached_ = next;
  cachedVersion_.reset();  // the new stamp is read at the next check
  return *next;
}

ConfigCache& Process() {
  static ConfigCache* const process = new ConfigCache();  // lives until exit
  return *process;
}

util::Status UseBackend(std::shared_ptr<Backend> backend) { return Process().UseBackend(std::move(backend)); }

Config Load() { return Process().Load(); }

util::Result<Config> Save(Config c, const AuditNote& audit) { return Process().Save(std::move(c), audit); }

}  // namespace refdata
