/*
 * Words a drag for two listeners: drag_payload for the app's named events, and page_drag_message
 * with page_drag_script for the page's own drag and drop. Separately, admit_dropped_paths adds
 * what was dropped to a file scope.
 */
#include "shell/drops.h"

#include <sys/stat.h>

#include "calls/json_writer.h"
#include "shell/core/event_hub.h"

namespace zorva::shell {

const char* drag_event_name(DragEvent::Kind kind) {
  switch (kind) {
    case DragEvent::Kind::enter: return "drag-enter";
    case DragEvent::Kind::over: return "drag-over";
    case DragEvent::Kind::drop: return "drag-drop";
    case DragEvent::Kind::leave: break;
  }
  return "drag-leave";
}

std::string drag_payload(const DragEvent& event) {
  if (event.kind == DragEvent::Kind::leave) return "null";
  const std::string position = "{\"x\":" + json::number(event.x) + ",\"y\":" + json::number(event.y) + "}";
  if (event.kind == DragEvent::Kind::over) return "{\"position\":" + position + "}";
  std::string paths = "[";
  for (const std::string& path : event.paths) {
    if (paths.size() > 1) paths += ',';
    json::append_string(paths, path);
  }
  return "{\"paths\":" + paths + "],\"position\":" + position + "}";
}

std::optional<std::string> page_drag_message(const DragEvent& event, std::uint64_t drop, std::string_view files_json) {
  // Starts with a comma because it continues an object that already holds "kind".
  const std::string at = ",\"x\":" + json::number(event.x) + ",\"y\":" + json::number(event.y);
  switch (event.kind) {
    case DragEvent::Kind::enter: return std::nullopt;
    case DragEvent::Kind::over: return "{\"kind\":\"over\"" + at + "}";
    case DragEvent::Kind::leave: return R"({"kind":"leave"})";
    case DragEvent::Kind::drop: break;
  }
  // The entries are pasted in as they are, so `files_json` must already be valid JSON, as
  // page_files_json gives it.
  return "{\"kind\":\"drop\"" + at + ",\"drop\":" + std::to_string(drop) + ",\"files\":" + std::string(files_json) +
         "}";
}

std::string page_drag_script(std::uint64_t document, std::string_view message) {
  // As JSON text the page parses, as events go (core/event_hub.cpp).
  std::string script = std::string(core::kPageHook) + "?.drag?.(" + std::to_string(document) + ',';
  // Quoted as a string literal, so quotes in a file name cannot end the argument. The "?." before
  // it makes the script do nothing in a document without the hook or its drag function.
  json::append_string(script, message);
  return script + ");";
}

void admit_dropped_paths(FileScope& chosen, const std::vector<std::string>& paths) {
  std::vector<ScopeEntry> choices;
  for (const std::string& path : paths) {
    struct stat info {};
    // stat follows links, so a link to a folder admits that folder with everything below it. A
    // path that cannot be looked at is admitted as a file.
    const bool folder = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    choices.push_back({path, folder, folder});
  }
  chosen.allow_all(choices);
}

}  // namespace zorva::shell
