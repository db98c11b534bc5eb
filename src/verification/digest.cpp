#include "verification/digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "util/format.h"

namespace verification {

namespace {

constexpr std::string_view kNoDigest = "SHA-256 недоступен";

std::string Hex(const unsigned char* bytes, unsigned size) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < size; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

struct FreeContext {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

util::Result<std::string> Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    return util::Error(std::string(kNoDigest));
  return Hex(digest, size);
}

util::Result<std::string> FileSha256Hex(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return util::Error(util::Format("%s не прочитан: %s", path, std::strerror(errno)));
  std::unique_ptr<EVP_MD_CTX, FreeContext> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return util::Error(std::string(kNoDigest));
  std::vector<char> buf(1 << 20);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    if (in.gcount() > 0 && EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(in.gcount())) != 1)
      return util::Error(std::string(kNoDigest));
  }
  if (in.bad()) return util::Error(util::Format("%s не прочитан: ошибка чтения", path));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return util::Error(std::string(kNoDigest));
  return Hex(digest, size);
}

util::Result<std::string> TreeSha256Hex(util::EmbeddedFiles files) {
  std::vector<const util::EmbeddedFile*> sorted;
  for (const util::EmbeddedFile& f : files) sorted.push_back(&f);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->Path < b->Path; });
  std::string listing;
  for (const util::EmbeddedFile* f : sorted) {
    auto h = Sha256Hex(f->Data);
    if (!h) return h.error();
    listing.append(f->Path).append("\n").append(*h).append("\n");
  }
  return Sha256Hex(listing);
}

}  // namespace verification
