// The import of measuring-machine files (AQDEF) into an operation
// (engineers and administrators, authz.h):
//
//   POST /api/import/aqdef/preview   a multipart form: "operationId" and the
//                                    file(s) in "file" (one .dfq, or a .dfd
//                                    and its .dfx); answers the preview with
//                                    its id; nothing is changed
//   POST /api/import/aqdef/apply     {"previewId"}: creates and changes the
//                                    characteristics and appends the values
//                                    to their drafts in one transaction,
//                                    audited; 409 when the operation's
//                                    characteristics changed since the preview
//
// A form over kMaxAqdefBytes (by its Content-Length, or as it arrives) is
// refused (413) before it is read whole, and so is a file with more than
// aqdef::kMaxValues values (at the value past the limit).
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "api/aqdef_preview.h"
#include "api/routes.h"
#include "http/message.h"
#include "store/store.h"

namespace api {

inline constexpr size_t kMaxAqdefBytes = 32 * 1024 * 1024;
inline constexpr std::string_view kAqdefTooLargeText = "файл больше 32 МБ — импорт отклонён";
inline constexpr std::string_view kAqdefFormText = "ожидается форма с полем «operationId» и файлом в поле «file»: ";
inline constexpr std::string_view kAqdefFilesText = "ожидается один файл .dfq или пара .dfd и .dfx";
inline constexpr std::string_view kAqdefOperationText = "операция не найдена";
inline constexpr std::string_view kAqdefPreviewGoneText =
    "просмотр не найден или устарел — выберите файл и просмотрите его заново";

class Aqdef : public std::enable_shared_from_this<Aqdef> {
 public:
  // The store must outlive the group.
  explicit Aqdef(store::Store& s) : store_(s) {}
  void RegisterRoutes(Routes& router);

  void Preview(http::ResponseWriter& w, http::Request& r);
  void Apply(http::ResponseWriter& w, http::Request& r);

 private:
  // Previews wait for their application at most this long, and at most
  // kKept of them (the oldest goes first): each may hold 500 000 values.
  static constexpr std::chrono::minutes kLifetime{60};
  static constexpr size_t kKept = 8;

  struct Kept {
    std::chrono::steady_clock::time_point At;
    store::ImportPlan Plan;
    std::string Details;  // the import's audit details
  };

  void Keep(const std::string& id, Kept kept);
  std::optional<Kept> Take(const std::string& id);

  store::Store& store_;
  std::mutex mu_;
  std::map<std::string, Kept> kept_;  // guarded by mu_
};

}  // namespace api
