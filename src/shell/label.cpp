#include "shell/label.h"

namespace zorva::shell {

Label marked_label(std::string_view marked) {
  Label label;
  label.text.reserve(marked.size());
  for (std::size_t i = 0; i < marked.size(); ++i) {
    if (marked[i] != '_' || i + 1 == marked.size()) {
      label.text += marked[i];
      continue;
    }
    ++i;  // past the mark: an underscore as itself, or the access letter
    if (marked[i] != '_' && !label.mnemonic) label.mnemonic = label.text.size();
    label.text += marked[i];
  }
  return label;
}

Label standard_label(std::string_view marked) {
  Label label = marked_label(marked);
  label.standard = true;
  return label;
}

}  // namespace zorva::shell
