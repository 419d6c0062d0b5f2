#pragma once
// Errors as values. A failed operation carries the exact text that reaches the page.

#include <expected>
#include <string>

namespace zorva {

// One failure, as the text the page receives. A struct of its own so that a
// Result<std::string> can never confuse an error text with a success value.
struct Error {
  std::string text;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string text) { return std::unexpected(Error{std::move(text)}); }

// The system error text for an error number: the system's description, then
// " (os error N)". The only place that formats errno.
std::string system_error_text(int errnum);

// Shorthand for a failure with the system error text of errnum.
inline std::unexpected<Error> fail_errno(int errnum) { return fail(system_error_text(errnum)); }

}  // namespace zorva
