#pragma once
// Runs a piece of a test in a child process: as an unprivileged user, so that
// permissions are really refused even when the tests run as root (as CI does),
// or in a namespace of its own.

#include <functional>
#include <optional>
#include <string>

namespace zorva::test {

// Runs `prepare` then `body` in a forked child and returns the text `body`
// produced; nullopt when `prepare` returned false or the child failed.
std::optional<std::string> run_in_child(const std::function<bool()>& prepare,
                                        const std::function<std::string()>& body);

// Runs `body` as user "nobody" when running as root, or in this process
// otherwise, and returns the text it produced.
std::string run_unprivileged(const std::function<std::string()>& body);

}  // namespace zorva::test
