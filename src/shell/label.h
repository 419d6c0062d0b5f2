#pragma once
// The text of a button or menu item, and the letter in it that the keyboard
// reaches it by (with Alt), as each platform marks such a letter its own way.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorva::shell {

struct Label {
  std::string text;                     // as shown
  std::optional<std::size_t> mnemonic;  // byte offset of the access letter in `text`; none: no access key
  // One of the buttons every desktop names in its own words (OK, Cancel, Yes,
  // No, Open, Save): the platform shows its own translation of `text`.
  bool standard = false;

  bool operator==(const Label&) const = default;
};

// A label written the way pages and the desktop write it: "_" before the
// access letter, "__" for an underscore ("Save _As…", "snake__case"). A "_"
// with nothing after it is kept as it is.
Label marked_label(std::string_view marked);

// A standard button ("_Cancel"), marked the same way.
Label standard_label(std::string_view marked);

}  // namespace zorva::shell
