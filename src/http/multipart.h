// Streaming reception of one file field of a multipart/form-data body.
//
// The body is read in small pieces and the file's bytes are handed to a sink
// as they arrive, so an upload of any size never sits in memory. Parts before
// the wanted one are skipped; reading stops when the wanted part ends.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"
#include "util/error.h"

namespace http {

struct ReceivedFile {
  std::string FileName;  // as the client named it
  uint64_t Size = 0;     // bytes handed to the sink
};

// The form is not multipart, is malformed, or lacks the field: the message
// says which. Body-cap and stream errors pass through unchanged (see body.h),
// and so do the sink's own errors.
inline const util::ErrorClass ErrBadForm{"неверная форма"};

// One part of a form read whole: its field name, the file name the client
// gave (none for a plain field) and its bytes.
struct FormField {
  std::string Name;
  std::optional<std::string> FileName;
  std::string Data;
};

// Every part of a form whose body has already been read (under its cap),
// in order. Errors as for ReceiveFormFile.
util::Result<std::vector<FormField>> ReadForm(std::string_view contentType, std::string body);

util::Result<ReceivedFile> ReceiveFormFile(Request& r, std::string_view field,
                                           const std::function<util::Status(std::string_view)>& sink);

}  // namespace http
