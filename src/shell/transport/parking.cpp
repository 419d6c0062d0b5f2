/*
 * Swaps a large byte answer, in place, for JSON that names its URL, before a reply is made from
 * it.
 */
#include "shell/transport/parking.h"

#include "calls/json_writer.h"

namespace zorva::shell::transport {

bool park_if_large(AnswerParking* parking, const std::string& origin, const calls::PageRef& page, calls::Answer& answer,
                   std::size_t threshold) {
  const bool bytes = answer.form == calls::Answer::Form::raw_bytes || answer.form == calls::Answer::Form::byte_list;
  if (!parking || !answer.ok || !bytes || origin.empty() || answer.body.size() < threshold) return false;
  // Noted now because the form becomes json below, and the page still has to tell a byte list from
  // raw bytes.
  const bool list = answer.form == calls::Answer::Form::byte_list;
  const auto url = parking->park(answer.body, origin, page);
  if (!url) {
    // Returning false with ok unset makes this go out as a failure, not as a parked answer.
    answer = calls::Answer{false, json::quoted(url.error().text), calls::Answer::Form::json};
    return false;
  }
  answer.body = "{\"url\":" + json::quoted(*url) + ",\"list\":" + (list ? "true" : "false") + "}";
  answer.form = calls::Answer::Form::json;
  return true;
}

}  // namespace zorva::shell::transport
