/*
 * Puts watch errors into readable text and change records into JSON, repairing paths on the way.
 */
#include "watch/change.h"

#include "calls/json_writer.h"
#include "common/text.h"

namespace zorva::watch {

std::string error_text(const WatchError& error) {
  if (error.paths.empty()) return error.message;
  std::string text = error.message + " about [";
  for (std::size_t i = 0; i < error.paths.size(); ++i) {
    if (i) text += ", ";
    text += debug_quoted(repair_utf8(error.paths[i]));
  }
  return text + "]";
}

std::string fs_change_payload(const ChangeRecord& record) {
  std::string json = "{\"kind\":";
  json::append_string(json, kind_text(record.kind));
  json += ",\"paths\":[";
  for (std::size_t i = 0; i < record.paths.size(); ++i) {
    if (i) json += ',';
    // JSON must be valid UTF-8 while paths are raw bytes, so a repaired path may differ from the
    // name on disk.
    json::append_string(json, repair_utf8(record.paths[i]));
  }
  json += "]}";
  return json;
}

}  // namespace zorva::watch
