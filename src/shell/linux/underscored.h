#pragma once
// Labels as GTK and the desktop's menu protocol take them: "_" before the
// access letter, "__" for an underscore.

#include <string>

#include "shell/label.h"

namespace zorva::shell::linux {

inline std::string underscored(const Label& label) {
  std::string out;
  out.reserve(label.text.size() + 4);
  for (std::size_t i = 0; i < label.text.size(); ++i) {
    if (label.mnemonic == i) out += '_';
    if (label.text[i] == '_') out += '_';
    out += label.text[i];
  }
  return out;
}

}  // namespace zorva::shell::linux
