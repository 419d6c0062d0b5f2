/*
 * Takes the pass off a fetch call's address by comparing prefixes.
 */
#include "shell/gtk/web_process/call_pass.h"

namespace zorva::shell::gtk {

std::optional<std::string> without_call_pass(std::string_view uri, std::string_view pass) {
  if (pass.empty() || !uri.starts_with(kCallEndpoint)) return std::nullopt;
  const std::string_view rest = uri.substr(kCallEndpoint.size());
  // The slash makes the pass match whole: for pass "ab", "ab/run" becomes "run", while "abc/run"
  // gives nothing.
  if (!rest.starts_with(pass) || rest.size() == pass.size() || rest[pass.size()] != '/') return std::nullopt;
  return std::string(kCallEndpoint) += rest.substr(pass.size() + 1);
}

}  // namespace zorva::shell::gtk
