// The audit trail's hash chain: what a record's hash covers, how a record is
// appended to the chain, and how the chain is checked.
//
// Every record of audit_log holds its chain position (1, 2, 3, … with no
// gaps), the hash of its predecessor (prev_hash) and its own hash, so that a
// record edited, removed, reordered or slipped in by someone holding the
// database file breaks the chain at that record; a chain cut short at its
// end is found by comparing its head with an anchor kept elsewhere (a
// printed protocol carries one).
//
// Canonical form of a record: nine fields in this fixed order, each written
// as its length in bytes (decimal digits), a colon ':' and its bytes (UTF-8
// text exactly as stored; integers in decimal without sign or leading zeros
// for positive values), nothing between fields:
//
//   1 chain position   2 created_at   3 actor     4 action   5 entity
//   6 entity id        7 details      8 changes   9 reason
//
// e.g. position 3, created 2026-12-16T08:00:00Z by "Ан", action "update" on
// product 7 with details "Вал", no changes, no reason:
//   "1:3" "20:2026-12-16T08:00:00Z" "4:Ан" "6:update" "7:product" "1:7"
//   "6:Вал" "0:" "0:"
//
// hash = SHA-256 over (the predecessor's hash as its 64 lowercase hex
// characters, then the canonical form), written as 64 lowercase hex
// characters. The first record's predecessor hash is kChainGenesis.
//
// Lock: these functions run on a connection the caller serialises; an
// append must run inside a write transaction (BEGIN IMMEDIATE, or one that
// has already written), so that the head it reads stays the head until its
// commit, whichever process holds the database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/records.h"
#include "store/sqlite.h"
#include "util/error.h"

namespace store {

// The predecessor hash of the chain's first record.
inline constexpr std::string_view kChainGenesis = "0000000000000000000000000000000000000000000000000000000000000000";

// The fields a record's hash covers.
struct ChainFields {
  int64_t Position = 0;
  std::string_view CreatedAt;
  std::string_view Actor;
  std::string_view Action;
  std::string_view Entity;
  int64_t EntityID = 0;
  std::string_view Details;
  std::string_view Changes;
  std::string_view Reason;
};

// The canonical form above, appended to `out`.
void AppendCanonicalForm(const ChainFields& f, std::string& out);

// Hashes records one after another with one digest context (reused: the
// check of a long chain makes no allocation per record).
class ChainHasher {
 public:
  ChainHasher();
  ~ChainHasher();
  ChainHasher(const ChainHasher&) = delete;
  ChainHasher& operator=(const ChainHasher&) = delete;

  // The record's hash after `prevHash`. Fails ("аудит: SHA-256 недоступен")
  // only when the crypto library cannot run the digest.
  util::Result<std::string> Hash(std::string_view prevHash, const ChainFields& f);

 private:
  struct Context;
  Context* ctx_;
  std::string buffer_;
};

// The chain's head after a record: its position and the first 16 hex
// digits of its hash ("Журнал аудита: запись № N · отпечаток …").
struct AuditAnchor {
  int64_t Record = 0;
  std::string Hash16;
};

// The result of recomputing the chain from its first record.
// FirstBroken: the id of the first record, in chain order, whose stored
// hash or predecessor hash does not follow from the records before it
// (a record without a position counts as broken); when the first fault is
// an anchored record that is missing altogether (the chain cut short), its
// chain position. Gaps: the missing chain positions, as ascending
// inclusive ranges [from, to] (positions up to an anchor past the head
// count as missing).
struct AuditVerification {
  int64_t Checked = 0;
  std::optional<int64_t> FirstBroken;
  std::vector<std::pair<int64_t, int64_t>> Gaps;
};

// Recomputes a chain fed record by record in chain order (records without a
// position first), comparing it with anchors (any order): the one check both
// stores run over the rows they read.
class ChainVerifier {
 public:
  explicit ChainVerifier(std::vector<AuditAnchor> anchors);

  // The next record: its id, its position (empty when it has none), the
  // fields besides the position, and the two hashes it stores. Fails only
  // when the digest cannot run.
  util::Status Add(int64_t id, std::optional<int64_t> position, ChainFields f, std::string_view prevHash,
                   std::string_view hash);
  // The result once every record was added.
  AuditVerification Finish();

 private:
  void Broken(int64_t position, int64_t name);

  std::vector<AuditAnchor> anchors_;
  std::vector<AuditAnchor>::const_iterator anchor_;
  AuditVerification v_;
  // The first fault found in chain order: (position, id or position).
  std::optional<std::pair<int64_t, int64_t>> first_;
  ChainHasher hasher_;
  std::string prev_{kChainGenesis};
  int64_t expected_ = 1;
};

namespace detail {

// Appends the record inside the caller's write transaction: takes the
// next position after the head, the database's current time, and the
// head's hash; returns the new head. Failures: the database's error or the
// digest's, unchanged.
util::Result<AuditAnchor> AppendChained(sqlite::Connection& c, const AuditEntry& e);

// Chains the rows already in audit_log (the migration's program step): in
// id order, positions 1, 2, … from kChainGenesis. Rows chained before are
// left alone, so running it twice changes nothing.
util::Status ChainExistingAudit(sqlite::Connection& c);

// Recomputes the chain over the connection's current view and compares it
// with the anchors (any order). Failures: the database's error, unchanged.
util::Result<AuditVerification> VerifyChain(sqlite::Connection& c, std::vector<AuditAnchor> anchors);

}  // namespace detail

}  // namespace store
