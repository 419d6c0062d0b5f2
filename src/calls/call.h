#pragma once
// One call from the page, as the shell hands it to the router, and the
// one-shot channel on which it is answered. Platform-free: the transport that
// fills these in lives with the platform.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calls/page_session.h"

namespace zorva::calls {

// An answer to the page: success or failure, carrying JSON text or bytes.
struct Answer {
  enum class Form {
    json,       // JSON text
    raw_bytes,  // bytes the page receives as an ArrayBuffer
    byte_list,  // bytes the page receives as an Array of numbers, exactly as
                // if they had come as the JSON array [b0,b1,...], without the
                // cost of writing and parsing millions of numbers
  };
  bool ok = true;
  std::string body;
  Form form = Form::json;

  // The value as JSON text, as the page receives it (bytes as an array of numbers).
  std::string json() const;
};

// Sends exactly one answer. If it is destroyed unanswered (a handler that
// forgot, threw, or dropped the call), it answers with a failure itself, so no
// page promise is ever left pending. Move-only; the send function may own
// move-only resources (the platform's request object).
class Responder {
 public:
  using Send = std::move_only_function<void(Answer)>;

  Responder() = default;
  explicit Responder(Send send) : send_(std::move(send)) {}
  Responder(Responder&& other) noexcept : send_(std::exchange(other.send_, nullptr)) {}
  Responder& operator=(Responder&& other) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void send(Answer answer);
  void succeed(std::string json) { send({true, std::move(json), Answer::Form::json}); }
  void fail(std::string json) { send({false, std::move(json), Answer::Form::json}); }
  // Fails with a plain text, encoded as a JSON string.
  void fail_text(std::string_view text);
  bool answered() const { return !send_; }

 private:
  Send send_;
};

// The arguments of a call: JSON text, or raw bytes when the page passed a byte
// buffer. `data` keeps spare capacity past its end so a JSON reader that needs
// padding can read it in place.
//
// Members that are arrays of bytes may travel outside the JSON, as raw bytes
// after it: the JSON then holds null for them, and `byte_members` says where
// their bytes are. They mean exactly what the JSON arrays would have meant.
struct Payload {
  enum class Kind { json, raw_bytes };
  struct ByteMember {
    std::string key;
    std::size_t offset = 0, size = 0;  // within `data`, after the JSON
  };
  Kind kind = Kind::json;
  std::string data = "{}";
  std::size_t json_size = std::string::npos;  // the JSON's length when byte members follow it
  std::vector<ByteMember> byte_members;

  std::string_view json() const { return std::string_view(data).substr(0, json_size); }
  const ByteMember* byte_member(std::string_view key) const {
    for (const auto& member : byte_members)
      if (member.key == key) return &member;
    return nullptr;
  }
};

// A request header, as the transport received it (names in any case).
struct Header {
  std::string name, value;
};

// The header `name` (any case) among `headers`, if there.
std::optional<std::string_view> find_header(const std::vector<Header>& headers, std::string_view name);

struct Call {
  std::string name;
  Payload payload;
  PageRef page;        // the window (one web view each) and its document, as the call arrived
  std::string origin;  // scheme://host[:port] of the calling frame, from the engine
  Responder responder;
  std::vector<Header> headers;

  // The value of the first header named `name` (compared without case).
  std::optional<std::string_view> header(std::string_view name) const;
};

}  // namespace zorva::calls
