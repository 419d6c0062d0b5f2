#include "calls/call.h"

#include <strings.h>

#include "common/text.h"
#include "calls/json_writer.h"

namespace zorva::calls {

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    if (send_) fail_text("the call was dropped without an answer");
    send_ = std::exchange(other.send_, nullptr);
  }
  return *this;
}

Responder::~Responder() {
  if (send_) fail_text("the call was dropped without an answer");
}

void Responder::send(Answer answer) {
  if (!send_) return;  // answered already: a second answer has nowhere to go
  auto send = std::exchange(send_, nullptr);
  send(std::move(answer));
}

// Error texts can carry what the caller sent (a command name) or what the
// disk holds: the page only ever receives valid UTF-8.
void Responder::fail_text(std::string_view text) { fail(json::quoted(repair_utf8(text))); }

std::string Answer::json() const {
  if (form == Form::json) return body;
  std::string out;
  json::append_byte_array(out, {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
  return out;
}

std::optional<std::string_view> Call::header(std::string_view name) const { return find_header(headers, name); }

std::optional<std::string_view> find_header(const std::vector<Header>& headers, std::string_view name) {
  for (const Header& header : headers)
    if (header.name.size() == name.size() && ::strncasecmp(header.name.data(), name.data(), name.size()) == 0)
      return header.value;
  return std::nullopt;
}

}  // namespace zorva::calls
