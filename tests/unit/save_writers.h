#pragma once
// The two whole-file writers the save tests try: the program's own
// write_file (by name, links followed) and the file-system service's (from
// the chosen folder's descriptor). Each answers "" or its error text.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "files/file_ops.h"
#include "services/fs_operations.h"

namespace zorva::test {

using Writer = std::function<std::string(const std::string& folder, const std::string& name, const std::string& text)>;

inline std::string own_write(const std::string& folder, const std::string& name, const std::string& text) {
  auto wrote =
      files::write_file(folder + "/" + name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return wrote ? "" : wrote.error().text;
}

inline std::string service_write(const std::string& folder, const std::string& name, const std::string& text) {
  auto wrote = services::fs_write_file({{folder, name}, "shown/" + name}, text, {});
  return wrote ? "" : wrote.error().text;
}

inline const std::pair<const char*, Writer> kWriters[] = {{"own write_file", own_write},
                                                          {"plugin:fs|write_file", service_write}};

}  // namespace zorva::test
