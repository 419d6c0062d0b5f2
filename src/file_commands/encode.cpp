#include "file_commands/encode.h"

#include "calls/json_writer.h"

namespace zorva::file_commands {

std::string encode(const std::vector<files::FileEntry>& entries) {
  std::string json = "[";
  for (const files::FileEntry& entry : entries) {
    if (json.size() > 1) json += ',';
    json += "{\"name\":";
    json::append_string(json, entry.name);
    json += ",\"path\":";
    json::append_string(json, entry.path);
    json += ",\"is_dir\":";
    json::append_bool(json, entry.is_dir);
    json += ",\"size\":";
    json::append_uint(json, entry.size);
    json += ",\"extension\":";
    json::append_string(json, entry.extension);
    json += '}';
  }
  json += ']';
  return json;
}

}  // namespace zorva::file_commands
