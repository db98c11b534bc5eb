#include "auth/secret.h"

#include <argon2.h>

#include <charconv>
#include <optional>
#include <vector>

#include "auth/gate.h"
#include "auth/random.h"
#include "util/base64.h"
#include "util/format.h"

namespace auth {

namespace {

struct Params {
  uint32_t MemoryKiB = 0;
  uint32_t Time = 0;
  uint32_t Lanes = 0;
};

// Argon2id 1.3 of the secret into key.size() bytes, through the gate.
// Returns the library's code (ARGON2_OK on success), or none when the gate's
// queue is full.
std::optional<int> Derive(std::string_view secret, std::string_view salt, const Params& p, std::string& key) {
  return SharedDerivationGate().Run([&] {
    return argon2id_hash_raw(p.Time, p.MemoryKiB, p.Lanes, secret.data(), secret.size(), salt.data(), salt.size(),
                             key.data(), key.size());
  });
}

// Reads an unsigned decimal number that must fill `text` and fit T.
template <class T>
std::optional<T> ReadNumber(std::string_view text) {
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

// Takes `prefix` off the front of text; false when it is not there.
bool Consume(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// "m=<u32>,t=<u32>,p=<u8>"
std::optional<Params> ReadParams(std::string_view text) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (fields.size() != 3) return std::nullopt;
  if (!Consume(fields[0], "m=") || !Consume(fields[1], "t=") || !Consume(fields[2], "p=")) return std::nullopt;
  auto m = ReadNumber<uint32_t>(fields[0]);
  auto t = ReadNumber<uint32_t>(fields[1]);
  auto p = ReadNumber<uint8_t>(fields[2]);
  if (!m || !t || !p) return std::nullopt;
  return Params{*m, *t, *p};
}

// The stored text taken apart; empty when it is malformed.
struct Stored {
  Params Parameters;
  std::string Salt;
  std::string Key;
};

std::optional<Stored> ParseStored(std::string_view text) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t dollar = text.find('$', start);
    parts.push_back(text.substr(start, dollar - start));
    if (dollar == std::string_view::npos) break;
    start = dollar + 1;
  }
  if (parts.size() != 5 || parts[0] != "argon2id") return std::nullopt;
  std::string_view version = parts[1];
  if (!Consume(version, "v=") || !ReadNumber<int64_t>(version)) return std::nullopt;
  auto params = ReadParams(parts[2]);
  auto salt = util::Base64DecodeRaw(parts[3]);
  auto key = util::Base64DecodeRaw(parts[4]);
  if (!params || !salt || !key) return std::nullopt;
  return Stored{*params, std::move(*salt), std::move(*key)};
}

// Values the derivation refuses (the library's own lower bounds). Upper
// bounds are those of the stored form itself (32 bits, 8 bits for p).
bool Derivable(const Stored& s) {
  const Params& p = s.Parameters;
  return p.Time >= ARGON2_MIN_TIME && p.Lanes >= ARGON2_MIN_LANES && p.MemoryKiB >= 8 * p.Lanes &&
         s.Salt.size() >= ARGON2_MIN_SALT_LENGTH && s.Key.size() >= ARGON2_MIN_OUTLEN;
}

// Equal lengths and bytes, looking at every byte whatever it finds.
bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

util::Result<std::string> HashSecret(std::string_view secret) {
  std::string salt(kSaltBytes, '\0');
  if (auto s = RandomBytes(reinterpret_cast<unsigned char*>(salt.data()), salt.size()); !s) return s.error();
  std::string key(kKeyBytes, '\0');
  const std::optional<int> done = Derive(secret, salt, Params{kArgonMemoryKiB, kArgonTime, kArgonLanes}, key);
  if (!done) return ErrBusy;
  const int rc = *done;
  if (rc != ARGON2_OK) return util::Errorf("auth: хэширование секрета: %s", argon2_error_message(rc));
  return util::Format("argon2id$v=%d$m=%d,t=%d,p=%d$%s$%s", kArgonVersion, kArgonMemoryKiB, kArgonTime, kArgonLanes,
                      util::Base64EncodeRaw(salt), util::Base64EncodeRaw(key));
}

util::Result<bool> VerifySecret(std::string_view secret, std::string_view stored) {
  auto parsed = ParseStored(stored);
  if (!parsed || !Derivable(*parsed)) return ErrBadHash;
  std::string key(parsed->Key.size(), '\0');
  const std::optional<int> done = Derive(secret, parsed->Salt, parsed->Parameters, key);
  if (!done) return ErrBusy;
  const int rc = *done;
  if (rc != ARGON2_OK) return util::Errorf("auth: проверка секрета: %s", argon2_error_message(rc));
  return ConstantTimeEqual(key, parsed->Key);
}

}  // namespace auth
