#pragma once
// One call from the page, as the shell hands it to a service or the command
// dispatcher, and the one-shot channel on which it is answered.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace zorva::shell {

// An answer to the page: success or failure, carrying JSON text, or raw bytes
// when `raw_bytes` is set (the page then receives an ArrayBuffer).
struct Answer {
  bool ok = true;
  std::string body;
  bool raw_bytes = false;
};

// Sends exactly one answer. If it is destroyed unanswered (a handler that
// forgot, threw, or dropped the call), it answers with a failure itself, so no
// page promise is ever left pending. Move-only.
class Responder {
 public:
  using Send = std::function<void(Answer)>;

  Responder() = default;
  explicit Responder(Send send) : send_(std::move(send)) {}
  Responder(Responder&& other) noexcept : send_(std::exchange(other.send_, nullptr)) {}
  Responder& operator=(Responder&& other) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void send(Answer answer);
  void succeed(std::string json) { send({true, std::move(json), false}); }
  void fail(std::string json) { send({false, std::move(json), false}); }
  // Fails with a plain text, encoded as a JSON string.
  void fail_text(std::string_view text);
  bool answered() const { return !send_; }

 private:
  Send send_;
};

// The arguments of a call: JSON text, or raw bytes when the page passed a byte
// buffer. `data` keeps spare capacity past its end so a JSON reader that needs
// padding can read it in place.
struct Payload {
  enum class Kind { json, raw_bytes };
  Kind kind = Kind::json;
  std::string data = "{}";
};

struct Call {
  std::string name;
  Payload payload;
  std::string webview_label;  // also the window label: one web view per window
  std::string origin;         // scheme://host[:port] of the calling frame
  Responder responder;
};

}  // namespace zorva::shell
