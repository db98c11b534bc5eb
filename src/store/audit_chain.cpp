#include "store/audit_chain.h"

#include <openssl/evp.h>

#include <algorithm>

#include "util/format.h"

namespace store {

namespace {

constexpr std::string_view kDigestFailedText = "аудит: SHA-256 недоступен";

// The service mark of the chain's start: how many records the migration
// found and chained as they then were (the chain vouches for them only from
// then on).
constexpr std::string_view kMetaChainStart = "audit_chain_start";
constexpr std::string_view kChainStartFormat = "записи до начала цепочки, сцеплены при переходе: %d";

void AppendField(std::string& out, std::string_view field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
}

void AppendHex(std::string& out, const unsigned char* bytes, unsigned int size) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned int i = 0; i < size; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0x0F];
  }
}

}  // namespace

void AppendCanonicalForm(const ChainFields& f, std::string& out) {
  AppendField(out, std::to_string(f.Position));
  AppendField(out, f.CreatedAt);
  AppendField(out, f.Actor);
  AppendField(out, f.Action);
  AppendField(out, f.Entity);
  AppendField(out, std::to_string(f.EntityID));
  AppendField(out, f.Details);
  AppendField(out, f.Changes);
  AppendField(out, f.Reason);
}

struct ChainHasher::Context {
  EVP_MD_CTX* Md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(Md); }
};

ChainHasher::ChainHasher() : ctx_(new Context) {}
ChainHasher::~ChainHasher() { delete ctx_; }

util::Result<std::string> ChainHasher::Hash(std::string_view prevHash, const ChainFields& f) {
  buffer_.assign(prevHash);
  AppendCanonicalForm(f, buffer_);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (ctx_->Md == nullptr || EVP_DigestInit_ex(ctx_->Md, EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx_->Md, buffer_.data(), buffer_.size()) != 1 ||
      EVP_DigestFinal_ex(ctx_->Md, digest, &size) != 1)
    return util::Error(std::string(kDigestFailedText));
  std::string out;
  out.reserve(2 * size);
  AppendHex(out, digest, size);
  return out;
}

ChainVerifier::ChainVerifier(std::vector<AuditAnchor> anchors) : anchors_(std::move(anchors)) {
  std::sort(anchors_.begin(), anchors_.end(),
            [](const AuditAnchor& a, const AuditAnchor& b) { return a.Record < b.Record; });
  anchor_ = anchors_.begin();
}

void ChainVerifier::Broken(int64_t position, int64_t name) {
  if (!first_ || position < first_->first) first_ = {position, name};
}

util::Status ChainVerifier::Add(int64_t id, std::optional<int64_t> position, ChainFields f, std::string_view prevHash,
                                std::string_view hash) {
  ++v_.Checked;
  if (!position) {  // slipped in past the chain
    Broken(0, id);
    return {};
  }
  if (*position > expected_) v_.Gaps.emplace_back(expected_, *position - 1);
  f.Position = *position;
  auto recomputed = hasher_.Hash(prevHash, f);
  if (!recomputed) return recomputed.error();
  if (*position != expected_ || prevHash != prev_ || *recomputed != hash) Broken(*position, id);
  for (; anchor_ != anchors_.end() && anchor_->Record <= *position; ++anchor_) {
    if (anchor_->Record == *position && hash.compare(0, anchor_->Hash16.size(), anchor_->Hash16) != 0)
      Broken(*position, id);
    // An anchor between positions names a removed record: a gap already.
  }
  prev_ = hash;
  expected_ = *position + 1;
  return {};
}

AuditVerification ChainVerifier::Finish() {
  // Anchors past the head: the chain was cut short after them.
  if (anchor_ != anchors_.end()) {
    const int64_t last = anchors_.back().Record;
    if (last >= expected_) {
      v_.Gaps.emplace_back(expected_, last);
      Broken(expected_, expected_);
    }
  }
  if (first_) v_.FirstBroken = first_->second;
  return std::move(v_);
}

namespace detail {

namespace {

struct Head {
  int64_t Position = 0;
  std::string Hash{kChainGenesis};
};

util::Result<Head> ReadHead(sqlite::Connection& c) {
  auto st = c.Prepare(
      "SELECT chain_pos, hash FROM audit_log WHERE chain_pos IS NOT NULL ORDER BY chain_pos DESC LIMIT 1");
  if (!st) return st.error();
  auto step = st->Next();
  if (!step) return step.error();
  if (*step == sqlite::Step::Done) return Head{};
  return Head{st->Column<int64_t>(0), st->Column<std::string>(1)};
}

util::Result<std::string> DatabaseNow(sqlite::Connection& c) {
  auto st = c.Prepare("SELECT strftime('%Y-%m-%dT%H:%M:%SZ', 'now')");
  if (!st) return st.error();
  if (auto step = st->Next(); !step) return step.error();
  return st->Column<std::string>(0);
}

}  // namespace

util::Result<AuditAnchor> AppendChained(sqlite::Connection& c, const AuditEntry& e) {
  auto head = ReadHead(c);
  if (!head) return head.error();
  auto now = DatabaseNow(c);
  if (!now) return now.error();
  const int64_t position = head->Position + 1;
  ChainHasher hasher;
  auto hash = hasher.Hash(head->Hash,
                          {position, *now, e.Actor, e.Action, e.Entity, e.EntityID, e.Details, e.Changes, e.Reason});
  if (!hash) return hash.error();
  auto st = c.Prepare(
      "INSERT INTO audit_log (created_at, actor, action, entity, entity_id, details, changes, reason, chain_pos, "
      "prev_hash, hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!st) return st.error();
  st->BindAll(*now, e.Actor, e.Action, e.Entity, e.EntityID, e.Details, e.Changes, e.Reason, position, head->Hash,
              *hash);
  if (auto ran = st->Run(); !ran) return ran.error();
  return AuditAnchor{position, hash->substr(0, 16)};
}

util::Status ChainExistingAudit(sqlite::Connection& c) {
  auto head = ReadHead(c);
  if (!head) return head.error();
  auto rows = c.Prepare(
      "SELECT id, created_at, actor, action, entity, entity_id, details, changes, reason FROM audit_log "
      "WHERE chain_pos IS NULL ORDER BY id");
  if (!rows) return rows.error();
  auto update = c.Prepare("UPDATE audit_log SET chain_pos = ?, prev_hash = ?, hash = ? WHERE id = ?");
  if (!update) return update.error();
  ChainHasher hasher;
  Head h = std::move(*head);
  int64_t chained = 0;
  for (;;) {
    auto step = rows->Next();
    if (!step) return step.error();
    if (*step == sqlite::Step::Done) break;
    const std::string createdAt = rows->Column<std::string>(1), actor = rows->Column<std::string>(2),
                      action = rows->Column<std::string>(3), entity = rows->Column<std::string>(4),
                      details = rows->Column<std::string>(6), changes = rows->Column<std::string>(7),
                      reason = rows->Column<std::string>(8);
    const int64_t position = h.Position + 1;
    auto hash = hasher.Hash(
        h.Hash, {position, createdAt, actor, action, entity, rows->Column<int64_t>(5), details, changes, reason});
    if (!hash) return hash.error();
    update->Reset();
    if (auto ran = update->BindAll(position, h.Hash, *hash, rows->Column<int64_t>(0)).Run(); !ran) return ran.error();
    h = Head{position, std::move(*hash)};
    ++chained;
  }
  auto mark = c.Prepare("INSERT INTO app_meta (k, v) VALUES (?, ?) ON CONFLICT (k) DO UPDATE SET v = excluded.v");
  if (!mark) return mark.error();
  return mark->BindAll(kMetaChainStart, util::Format(kChainStartFormat, chained)).Run();
}

util::Result<AuditVerification> VerifyChain(sqlite::Connection& c, std::vector<AuditAnchor> anchors) {
  auto st = c.Prepare(
      "SELECT id, chain_pos, created_at, actor, action, entity, entity_id, details, changes, reason, prev_hash, hash "
      "FROM audit_log ORDER BY chain_pos");
  if (!st) return st.error();
  ChainVerifier verifier(std::move(anchors));
  for (;;) {
    auto step = st->Next();
    if (!step) return step.error();
    if (*step == sqlite::Step::Done) break;
    const std::string createdAt = st->Column<std::string>(2), actor = st->Column<std::string>(3),
                      action = st->Column<std::string>(4), entity = st->Column<std::string>(5),
                      details = st->Column<std::string>(7), changes = st->Column<std::string>(8),
                      reason = st->Column<std::string>(9), prevHash = st->Column<std::string>(10),
                      hash = st->Column<std::string>(11);
    std::optional<int64_t> position;
    if (!st->IsNull(1)) position = st->Column<int64_t>(1);
    auto added = verifier.Add(st->Column<int64_t>(0), position,
                              {0, createdAt, actor, action, entity, st->Column<int64_t>(6), details, changes, reason},
                              prevHash, hash);
    if (!added) return added.error();
  }
  return verifier.Finish();
}

}  // namespace detail

}  // namespace store
