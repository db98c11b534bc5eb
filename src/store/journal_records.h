// The records of measurement drafts, process events and the protocol
// journal. Plain values with public members in the order of their JSON form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace store {

// Statuses of a measurement session.
inline constexpr const char* kSessionDraft = "draft";
inline constexpr const char* kSessionDone = "done";

// Kinds of a protocol.
inline constexpr const char* kKindSPC = "SPC";
inline constexpr const char* kKindMSA = "MSA";

// A measurement session: the grid's cells exactly as typed, in grid order.
struct Session {
  int64_t ID = 0;
  int64_t CharacteristicID = 0;
  std::optional<int64_t> UserID;
  std::string BatchNo;
  std::string Status;  // "draft" or "done"
  std::vector<std::string> Cells;
  std::string CreatedAt;
  std::string UpdatedAt;
};

// A process event at a point of a session's series: 0 is before the first
// point, k ≥ 1 after the k-th.
struct SessionEvent {
  int64_t ID = 0;
  int64_t SessionID = 0;
  int64_t PointIndex = 0;
  std::string EventType;
  std::string Comment;
  std::string CreatedBy;
  std::string CreatedAt;
};

// One journal row. VoidedAt is empty while the protocol is in force.
struct ProtocolSummary {
  int64_t ID = 0;
  std::string ProtocolNo;
  std::string ParamName;
  std::string PartName;
  std::string Operator;
  std::string BatchNo;
  std::string Status;
  std::string Kind;  // "SPC" or "MSA"
  std::string CreatedAt;
  std::string VoidedAt;
  std::string VoidedBy;
  std::string VoidReason;
};

// A whole protocol: the journal row, its links and the snapshot, kept as the
// JSON text it was stored with.
struct Protocol : ProtocolSummary {
  std::optional<int64_t> CharacteristicID;
  std::optional<int64_t> SessionID;
  std::optional<int64_t> UserID;
  std::string Snapshot;
};

struct ProtocolStatusCounts {
  int64_t Excellent = 0;
  int64_t Acceptable = 0;
  int64_t Warning = 0;
  int64_t Critical = 0;
};

struct ProtocolKindCounts {
  int64_t SPC = 0;
  int64_t MSA = 0;
};

struct GRRVerdictCounts {
  int64_t Acceptable = 0;
  int64_t Conditional = 0;
  int64_t Unacceptable = 0;
};

struct ProtocolProductStat {
  std::string PartName;
  int64_t Total = 0;
  int64_t Critical = 0;
};

// The period summary: protocols in force counted by status, kind, gauge
// R&R verdict and product; voided ones only in Voided.
struct ProtocolSummaryReport {
  std::string From;
  std::string To;
  int64_t Total = 0;
  ProtocolStatusCounts ByStatus;
  ProtocolKindCounts ByKind;
  GRRVerdictCounts GRR;
  std::vector<ProtocolProductStat> ByProduct;
  int64_t Voided = 0;
};

}  // namespace store
