/*
 * Puts an answer into the form the page reads, a content type for a fetch or a kind letter and
 * body for a script message, and finds the byte descriptor in a fetch's query.
 */
#include "shell/transport/protocol.h"

#include "common/text.h"

namespace zorva::shell::transport {

std::string_view content_type(calls::Answer::Form form) {
  switch (form) {
    case calls::Answer::Form::raw_bytes: return kBytesType;
    case calls::Answer::Form::byte_list: return kByteListType;
    case calls::Answer::Form::json: break;
  }
  return kJsonType;
}

std::string reply_text(const calls::Answer& answer, bool parked, const Base64& base64) {
  // Tested first: a parked answer is a successful JSON one by now and would otherwise go out as
  // "j".
  if (parked) return "p" + answer.body;
  if (!answer.ok) return "e" + answer.body;
  switch (answer.form) {
    case calls::Answer::Form::raw_bytes: return "b" + base64(answer.body);
    case calls::Answer::Form::byte_list: return "l" + base64(answer.body);
    case calls::Answer::Form::json: break;
  }
  return "j" + answer.body;
}

std::string lone_reply_text(calls::Answer&& answer, bool parked) {
  const bool bytes = answer.form == calls::Answer::Form::raw_bytes || answer.form == calls::Answer::Form::byte_list;
  // The null encoder is never called, since parked, failed and JSON answers return without
  // reaching a base64 branch.
  if (parked || !answer.ok || !bytes) return reply_text(answer, parked, nullptr);
  answer.body.insert(answer.body.begin(), answer.form == calls::Answer::Form::raw_bytes ? 'B' : 'L');
  return std::move(answer.body);
}

std::string byte_member_descriptor(std::string_view query) {
  constexpr std::string_view kKey = "bytes=";
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view field = query.substr(0, end);
    // The first match wins: "a=1&bytes=x%20y" gives "x y". A value that fails to decode gives the
    // same empty result as no field.
    if (field.starts_with(kKey)) return percent_decode(field.substr(kKey.size())).value_or("");
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return {};
}

}  // namespace zorva::shell::transport
