#include "shell/linux/mime_types.h"

#include <gio/gio.h>

#include "shell/linux/glib_ptr.h"

namespace zorva::shell::linux {

std::string mime_type_by_name(const std::string& name) {
  // "Uncertain" only says the content was not looked at (.html, .json): the
  // name's own type stands, unless the name gave none.
  const TextPtr guessed(g_content_type_guess(name.c_str(), nullptr, 0, nullptr));
  if (!guessed || g_content_type_is_unknown(guessed.get())) return {};
  const TextPtr type(g_content_type_get_mime_type(guessed.get()));
  return type ? std::string(type.get()) : std::string();
}

}  // namespace zorva::shell::linux
