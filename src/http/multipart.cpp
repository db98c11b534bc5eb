#include "http/multipart.h"

#include <algorithm>
#include <optional>

#include "util/format.h"

namespace http {

namespace {

util::Error BadForm(std::string_view why) { return util::Error(std::string(why), &ErrBadForm); }

// The value of a parameter (boundary="x", name="file") in a header value.
std::optional<std::string> HeaderParam(std::string_view value, std::string_view name) {
  size_t pos = 0;
  while ((pos = value.find(';', pos)) != std::string_view::npos) {
    ++pos;
    while (pos < value.size() && value[pos] == ' ') ++pos;
    std::string_view rest = value.substr(pos);
    if (rest.size() > name.size() && EqualFold(rest.substr(0, name.size()), name) && rest[name.size()] == '=') {
      rest = rest.substr(name.size() + 1);
      if (!rest.empty() && rest[0] == '"') {
        std::string out;
        for (size_t i = 1; i < rest.size(); ++i) {
          if (rest[i] == '\\' && i + 1 < rest.size()) {
            out += rest[++i];
          } else if (rest[i] == '"') {
            return out;
          } else {
            out += rest[i];
          }
        }
        return std::nullopt;
      }
      return std::string(rest.substr(0, rest.find(';')));
    }
  }
  return std::nullopt;
}

class Stream {
 public:
  explicit Stream(BodyReader& body) : body_(body) {}
  // Makes at least n bytes available; false at the end of the body.
  util::Result<bool> Fill(size_t n) {
    while (buf_.size() - pos_ < n) {
      if (pos_ > 0 && pos_ > buf_.size() / 2) {
        buf_.erase(0, pos_);
        pos_ = 0;
      }
      char tmp[65536];
      auto r = body_.Read(tmp, sizeof tmp);
      if (!r) return r.error();
      if (*r == 0) return false;
      buf_.append(tmp, *r);
    }
    return true;
  }
  std::string_view View() const { return std::string_view(buf_).substr(pos_); }
  void Consume(size_t n) { pos_ += n; }

 private:
  BodyReader& body_;
  std::string buf_;
  size_t pos_ = 0;
};

constexpr size_t kMaxPartHeaders = 16384;

// What the walk over a form does with each part.
struct PartVisitor {
  // Called at the start of a part: the sink of its bytes, or null to skip it.
  std::function<const std::function<util::Status(std::string_view)>*(const std::string& name,
                                                                     const std::optional<std::string>& fileName)>
      Begin;
  // Called at the end of a part that was not skipped: true ends the walk.
  std::function<bool()> End;
};

// Reads the form's parts in order from the body until the visitor ends the
// walk (true) or the form ends (false).
util::Result<bool> WalkForm(BodyReader& body, const std::string& type, const PartVisitor& visit) {
  std::string_view media = std::string_view(type).substr(0, type.find(';'));
  while (!media.empty() && media.back() == ' ') media.remove_suffix(1);
  if (!EqualFold(media, "multipart/form-data")) return BadForm("запрос не является формой multipart/form-data");
  auto boundary = HeaderParam(type, "boundary");
  if (!boundary || boundary->empty() || boundary->size() > 200) return BadForm("в форме не указана граница частей");

  Stream in(body);
  const std::string dash = "--" + *boundary;
  const std::string delim = "\r\n" + dash;

  // Skip the preamble up to the first boundary line.
  auto first = in.Fill(dash.size() + 2);
  if (!first) return first.error();
  for (bool atStart = true;; atStart = false) {
    std::string_view v = in.View();
    if (atStart && v.starts_with(dash)) {
      in.Consume(dash.size());
      break;
    }
    if (size_t at = v.find(delim); at != std::string_view::npos) {
      in.Consume(at + delim.size());
      break;
    }
    if (v.size() > delim.size()) in.Consume(v.size() - delim.size());
    auto more = in.Fill(in.View().size() + 1);
    if (!more) return more.error();
    if (!*more) return BadForm("в форме нет частей");
  }

  for (;;) {
    // After a boundary: "--" ends the form, CRLF starts a part.
    auto ok = in.Fill(2);
    if (!ok) return ok.error();
    if (!*ok) return BadForm("форма оборвана");
    if (in.View().starts_with("--")) return false;
    if (!in.View().starts_with("\r\n")) return BadForm("неверная граница частей формы");
    in.Consume(2);

    // Part headers up to the blank line.
    size_t end;
    for (;;) {
      end = in.View().find("\r\n\r\n");
      if (end != std::string_view::npos) break;
      if (in.View().size() > kMaxPartHeaders) return BadForm("слишком длинные заголовки части формы");
      auto more = in.Fill(in.View().size() + 1);
      if (!more) return more.error();
      if (!*more) return BadForm("форма оборвана");
    }
    std::string headers(in.View().substr(0, end + 2));
    in.Consume(end + 4);
    std::optional<std::string> name, fileName;
    for (size_t p = 0; p < headers.size();) {
      size_t eol = headers.find("\r\n", p);
      std::string_view line = std::string_view(headers).substr(p, eol - p);
      p = eol + 2;
      size_t colon = line.find(':');
      if (colon == std::string_view::npos || !EqualFold(line.substr(0, colon), "Content-Disposition")) continue;
      std::string_view value = line.substr(colon + 1);
      name = HeaderParam(value, "name");
      fileName = HeaderParam(value, "filename");
    }
    const auto* sink = visit.Begin(name.value_or(""), fileName);

    // Part content up to the next delimiter; the tail that could begin a
    // delimiter stays in the buffer until more arrives.
    for (;;) {
      auto more = in.Fill(delim.size() + 1);
      if (!more) return more.error();
      std::string_view v = in.View();
      size_t at = v.find(delim);
      size_t take = at != std::string_view::npos ? at : (*more ? v.size() - delim.size() : v.size());
      if (take > 0 && sink != nullptr) {
        if (auto st = (*sink)(v.substr(0, take)); !st) return st.error();
      }
      in.Consume(take);
      if (at != std::string_view::npos) {
        in.Consume(delim.size());
        break;
      }
      if (!*more) return BadForm("форма оборвана");
    }
    if (sink != nullptr && visit.End()) return true;
  }
}

}  // namespace

util::Result<ReceivedFile> ReceiveFormFile(Request& r, std::string_view field,
                                           const std::function<util::Status(std::string_view)>& sink) {
  ReceivedFile got;
  std::function<util::Status(std::string_view)> counting = [&](std::string_view piece) {
    got.Size += piece.size();
    return sink(piece);
  };
  PartVisitor visit{[&](const std::string& name, const std::optional<std::string>& fileName) {
                      if (name != field || !fileName) return static_cast<decltype(&counting)>(nullptr);
                      got.FileName = *fileName;
                      return &counting;
                    },
                    [] { return true; }};
  auto found = WalkForm(*r.Body, r.HeaderFields.Get("Content-Type"), visit);
  if (!found) return found.error();
  if (!*found) return BadForm(util::Format("в форме нет файла в поле %q", field));
  return got;
}

util::Result<std::vector<FormField>> ReadForm(std::string_view contentType, std::string body) {
  StringBody in(std::move(body));
  std::vector<FormField> fields;
  std::function<util::Status(std::string_view)> append = [&](std::string_view piece) -> util::Status {
    fields.back().Data.append(piece);
    return {};
  };
  PartVisitor visit{[&](const std::string& name, const std::optional<std::string>& fileName) {
                      fields.push_back(FormField{name, fileName, std::string()});
                      return &append;
                    },
                    [] { return false; }};
  auto walked = WalkForm(in, std::string(contentType), visit);
  if (!walked) return walked.error();
  return fields;
}

}  // namespace http
