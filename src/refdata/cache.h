// The home of the configuration document: where it is stored, its cache
// and the lock that guards both.
//
// One ConfigCache serves the process (Process(), and the free functions
// below that use it); tests make their own. The document is stored through
// an installed Backend (the database) or, with none installed, in a file:
// ConfigFilePath(), written with permissions 0644.
//
// Lock discipline: mu_ guards backend_ and cached_. It is taken shared only
// to copy the cached document in Load, and exclusively for installing the
// backend, reloading, the store-and-cache step of Save and the whole
// read–advance–store step of a number draw. A cached document is never
// changed in place: writers build a new one and replace the pointer.
// The backend is called with mu_ held, so the lock order is mu_ → the
// store's own lock: never load, save or draw a number from inside a store
// operation or transaction.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>

#include "refdata/config.h"
#include "util/error.h"

namespace refdata {

// The stored text; found is false (text empty) when nothing was stored.
struct StoredText {
  std::string Text;
  bool Found = false;
};

// The audit record that goes with a saved document (who saved it). The
// database backend writes it in the same transaction as the document; an
// empty action means no record. The file backend keeps no audit.
struct AuditNote {
  std::string Actor;
  std::string Action;
  std::string Entity;
  int64_t EntityID = 0;
  std::string Details;
};

// Where the document lives. Implementations must be safe to call from any
// thread; the cache calls them only while it holds its lock exclusively.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual util::Result<StoredText> LoadJSON() = 0;
  // Inserts or replaces the one stored document, with its audit record.
  virtual util::Status SaveJSON(std::string_view text, const AuditNote& audit) = 0;
  // Replaces the stored document by change(stored) with no other writer in
  // between; the text stored. This default reads, then saves: enough where
  // only this process writes (the cache's lock serialises its writers).
  virtual util::Result<std::string> Update(const std::function<util::Result<std::string>(const StoredText&)>& change) {
    auto stored = LoadJSON();
    if (!stored) return stored.error();
    auto text = change(*stored);
    if (!text) return text.error();
    if (auto st = SaveJSON(*text, AuditNote{}); !st) return st.error();
    return text;
  }
  // A stamp of the stored document that every save changes, where other
  // processes may save it too; empty (this default) where only this process
  // writes. The cache checks its copy against it before each use.
  virtual util::Result<std::optional<int64_t>> Version() { return std::optional<int64_t>(); }
};

// A Backend over any store whose LoadJSON() gives a Result of {text, found}
// and whose SaveJSON(text, audit record) gives a Status (the database
// store; its record has the members Actor, Action, Entity, EntityID and
// Details). The store must outlive the adapter. Errors pass unchanged.
template <class S>
class BackendOf final : public Backend {
 public:
  explicit BackendOf(S& store) : store_(store) {}
  util::Result<StoredText> LoadJSON() override {
    auto r = store_.LoadJSON();
    if (!r) return r.error();
    return StoredText{std::move(r->Text), r->Found};
  }
  util::Status SaveJSON(std::string_view text, const AuditNote& a) override {
    return store_.SaveJSON(text, {.CreatedAt = {},
                                  .Actor = a.Actor,
                                  .Action = a.Action,
                                  .Entity = a.Entity,
                                  .EntityID = a.EntityID,
                                  .Details = a.Details});
  }
  // The store's own one-transaction update and stamp, where it has them.
  util::Result<std::string> Update(const std::function<util::Result<std::string>(const StoredText&)>& change) override {
    if constexpr (requires { store_.UpdateJSON(nullptr); }) {
      return store_.UpdateJSON([&change](const auto& stored) { return change(StoredText{stored.Text, stored.Found}); });
    } else {
      return Backend::Update(change);
    }
  }
  util::Result<std::optional<int64_t>> Version() override {
    if constexpr (requires { store_.ConfigVersion(); }) {
      return store_.ConfigVersion();
    } else {
      return Backend::Version();
    }
  }

 private:
  S& store_;
};

// The configuration file: $SPC_CONFIG when set and not empty, else
// "spc-config.json" in the working directory. Read afresh on every call.
std::string ConfigFilePath();

class ConfigCache {
 public:
  // The local clock of number draws (seconds since the epoch).
  using Clock = std::function<std::time_t()>;

  ConfigCache();
  explicit ConfigCache(Clock clock);
  ConfigCache(const ConfigCache&) = delete;
  ConfigCache& operator=(const ConfigCache&) = delete;

  // Installs backend (nullptr: back to the file) and drops the cache. When
  // the backend holds no document yet (first run), the configuration file,
  // if readable, is laid over the defaults (tolerantly, see LayOverText) and
  // the result is stored as it is, without Normalize; the file is left in
  // place and never read again once a document is stored.
  // Failures: "чтение конфига из БД: %w" (the backend's read),
  // "миграция конфига в БД: %w" (storing the takeover result).
  util::Status UseBackend(std::shared_ptr<Backend> backend);

  // A copy of the current document: the cached one, else the stored text
  // (a read error or no document counts as none) laid over the defaults,
  // which is then cached. Where the backend has a stamp (Version), the
  // cached copy is used only while the stored stamp is the one it was read
  // with, so a document another instance saved is seen on the next Load; a
  // stamp that cannot be read keeps the cached copy. Never fails.
  Config Load();

  // Normalize(c), then stores the encoded document (with `audit`, see
  // AuditNote) and caches it; returns it as stored. Errors: Normalize's
  // (nothing stored), or the backend's or the file's write error unchanged
  // (cache and stored document unchanged).
  util::Result<Config> Save(Config c, const AuditNote& audit = {});

  // Draws the next protocol number of a kind; see refdata/numbering.h.
  util::Result<std::string> NextProtocolNoKind(std::string_view workshop, std::string_view kind);

 private:
  // The cached document, reloaded when there is none. mu_ held exclusively.
  std::shared_ptr<const Config> CurrentLocked();
  // Whether the cached document is still the stored one (see Load). mu_
  // held, shared or exclusively.
  bool FreshLocked();
  // The next number of a kind, advancing its counter in `next`.
  util::Result<std::string> Advance(Config& next, std::string_view workshop, const std::string& kind);
  // Writes the encoded text to the backend or the file. mu_ held exclusively.
  util::Status StoreLocked(const std::string& text, const AuditNote& audit);

  std::shared_mutex mu_;
  std::shared_ptr<Backend> backend_;      // guarded by mu_
  std::shared_ptr<const Config> cached_;  // guarded by mu_
  std::optional<int64_t> cachedVersion_;  // guarded by mu_; the stamp cached_ was read with, if known
  const Clock clock_;
};

// The process's configuration (created on first use, never destroyed
// before exit).
ConfigCache& Process();

// Process().UseBackend: called once at start-up before any request.
util::Status UseBackend(std::shared_ptr<Backend> backend);
// Process().Load: every reader calls it per request and keeps no copy.
Config Load();
// Process().Save.
util::Result<Config> Save(Config c, const AuditNote& audit = {});

}  // namespace refdata
