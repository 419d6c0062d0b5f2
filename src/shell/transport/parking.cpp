/*
 * Swaps a large byte answer for a small JSON body holding the URL it was parked under, or for a
 * failure when parking refuses it. Both transports call it before encoding the answer.
 */
#include "shell/transport/parking.h"

#include "ipc/json_writer.h"

namespace zorva::shell::transport {

bool park_if_large(AnswerParking* parking, const std::string& origin, const ipc::PageRef& page, ipc::Answer& answer,
                   std::size_t threshold) {
  const bool bytes = answer.form == ipc::Answer::Form::raw_bytes || answer.form == ipc::Answer::Form::byte_list;
  // The threshold itself counts as large: at 65536, a body of 65535 bytes stays inline.
  if (!parking || !answer.ok || !bytes || origin.empty() || answer.body.size() < threshold) return false;
  const bool list = answer.form == ipc::Answer::Form::byte_list;
  const auto url = parking->park(answer.body, origin, page);
  if (!url) {
    answer = ipc::Answer{false, json::quoted(url.error().text), ipc::Answer::Form::json};
    return false;
  }
  answer.body = "{\"url\":" + json::quoted(*url) + ",\"list\":" + (list ? "true" : "false") + "}";
  answer.form = ipc::Answer::Form::json;
  return true;
}

}  // namespace zorva::shell::transport
