#include "api/aqdef.h"

#include <algorithm>
#include <cctype>

#include "api/answer.h"
#include "api/aqdef_json.h"
#include "api/audit.h"
#include "api/authz.h"
#include "aqdef/reader.h"
#include "auth/random.h"
#include "http/body.h"
#include "http/multipart.h"
#include "json/decode.h"
#include "util/format.h"

namespace api {

namespace {

// Room for the form around the file: boundaries, part headers, the id.
constexpr size_t kFormOverhead = 64 * 1024;

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool EndsWith(const std::string& name, std::string_view ext) { return Lower(name).ends_with(ext); }

struct Upload {
  std::string Name;
  std::string Bytes;
};

// The files in reading order (a description before its values), or the
// refusal's text.
std::optional<std::vector<Upload>> InOrder(std::vector<Upload> files) {
  if (files.size() == 1 && EndsWith(files[0].Name, ".dfq")) return files;
  if (files.size() != 2) return std::nullopt;
  if (EndsWith(files[0].Name, ".dfx")) std::swap(files[0], files[1]);
  if (!EndsWith(files[0].Name, ".dfd") || !EndsWith(files[1].Name, ".dfx")) return std::nullopt;
  return files;
}

}  // namespace

void Aqdef::RegisterRoutes(Routes& router) {
  RegisterMethods<Aqdef>(router, shared_from_this(),
                         {
                             {"POST /api/import/aqdef/preview", Access::Engineer, &Aqdef::Preview},
                             {"POST /api/import/aqdef/apply", Access::Engineer, &Aqdef::Apply},
                         });
}

void Aqdef::Preview(http::ResponseWriter& w, http::Request& r) {
  // Refused by its announced size before a byte is read; otherwise read
  // under the cap and the large-body gate.
  const size_t cap = kMaxAqdefBytes + kFormOverhead;
  if (http::DeclaresMoreThan(r, cap)) return WriteError(w, 413, kAqdefTooLargeText);
  auto body = http::ReadBody(r, cap);
  if (!body) {
    if (body.error().Is(http::ErrBodyTooLarge)) return WriteError(w, 413, kAqdefTooLargeText);
    return WriteBodyFault(w, body.error());
  }
  auto form = http::ReadForm(r.HeaderFields.Get("Content-Type"), std::move(*body));
  if (!form) return WriteError(w, 400, std::string(kAqdefFormText) + form.error().message());

  std::optional<int64_t> operationID;
  std::vector<Upload> files;
  for (http::FormField& f : *form) {
    if (f.Name == "operationId" && !f.FileName) operationID = ParseID(f.Data);
    if (f.Name == "file" && f.FileName) {
      if (f.Data.size() > kMaxAqdefBytes) return WriteError(w, 413, kAqdefTooLargeText);
      files.push_back(Upload{*f.FileName, std::move(f.Data)});
    }
  }
  if (!operationID || files.empty()) return WriteError(w, 400, std::string(kAqdefFormText) + "поле не найдено");
  auto ordered = InOrder(std::move(files));
  if (!ordered) return WriteError(w, 422, kAqdefFilesText);

  aqdef::Reader reader;
  for (const Upload& u : *ordered) {
    if (auto st = reader.Feed(u.Name, u.Bytes); !st)
      return WriteError(w, st.error().Is(aqdef::ErrTooManyValues) ? 413 : 422, st.error().message());
  }
  auto file = reader.Finish();
  if (!file) return WriteError(w, 422, file.error().message());

  auto operation = store_.GetOperation(*operationID);
  if (!operation) {
    if (operation.error().Is(store::ErrNotFound)) return WriteError(w, 404, kAqdefOperationText);
    return WriteStoreErr(w, operation.error());
  }
  auto products = store_.ListProducts();
  if (!products) return WriteStoreErr(w, products.error());
  auto product = std::find_if(products->begin(), products->end(),
                              [&](const store::Product& p) { return p.ID == operation->ProductID; });
  if (product == products->end()) return WriteError(w, 404, kAqdefOperationText);
  auto existing = store_.ListCharacteristics(operation->ID);
  if (!existing) return WriteStoreErr(w, existing.error());

  util::Status readFault;
  auto draftOf = [&](int64_t id) -> std::optional<store::Session> {
    auto d = store_.DraftByCharacteristic(id);
    if (d) return *d;
    if (!d.error().Is(store::ErrNotFound) && readFault) readFault = d.error();
    return std::nullopt;
  };
  auto preview = BuildAqdefPreview(*file, *product, *operation, *existing, draftOf);
  if (!readFault) return WriteStoreErr(w, readFault.error());
  if (!preview) return WriteError(w, preview.error().Is(ErrImportRefused) ? 422 : 500, preview.error().message());

  auto id = auth::NewToken();
  if (!id) return WriteError(w, 500, id.error().message());
  preview->ID = id->substr(0, 32);
  for (const Upload& u : *ordered) preview->Files.push_back(u.Name);
  std::string names;
  for (size_t i = 0; i < preview->Files.size(); ++i) names += (i > 0 ? ", " : "") + preview->Files[i];
  int64_t values = 0;
  for (const auto& item : preview->Plan.Items) values += static_cast<int64_t>(item.Cells.size());
  std::string details = util::Format("импорт AQDEF %s в операцию «%s»: характеристик %d, значений %d", names,
                                     operation->Name, static_cast<int64_t>(preview->Items.size()), values);
  Keep(preview->ID, Kept{std::chrono::steady_clock::now(), preview->Plan, std::move(details)});
  WriteJSON(w, 200, ToJson(*preview));
}

void Aqdef::Apply(http::ResponseWriter& w, http::Request& r) {
  std::string previewID;
  if (!DecodeBody(w, r, [&previewID](const Json& v) {
        json::ObjectReader o(v);
        o.Field("previewId", previewID);
        return o.Finish();
      }))
    return;
  auto kept = Take(previewID);
  if (!kept) return WriteError(w, 404, kAqdefPreviewGoneText);
  if (auto user = RequestUser(r)) kept->Plan.UserID = user->ID;
  auto outcome = store_.ApplyImport(kept->Plan,
                                    AuditEntry(r, kActUpdate, "operation", kept->Plan.OperationID, kept->Details));
  if (!outcome) return WriteStoreErr(w, outcome.error());
  WriteJSON(w, 200, ToJson(*outcome));
}

void Aqdef::Keep(const std::string& id, Kept kept) {
  std::lock_guard<std::mutex> lock(mu_);
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(kept_, [&](const auto& e) { return now - e.second.At > kLifetime; });
  while (kept_.size() >= kKept) {
    auto oldest = std::min_element(kept_.begin(), kept_.end(),
                                   [](const auto& a, const auto& b) { return a.second.At < b.second.At; });
    kept_.erase(oldest);
  }
  kept_.emplace(id, std::move(kept));
}

std::optional<Aqdef::Kept> Aqdef::Take(const std::string& id) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = kept_.find(id);
  if (it == kept_.end()) return std::nullopt;
  Kept out = std::move(it->second);
  kept_.erase(it);
  if (std::chrono::steady_clock::now() - out.At > kLifetime) return std::nullopt;
  return out;
}

}  // namespace api
