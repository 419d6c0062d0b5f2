#pragma once
// Runs a piece of a test as an unprivileged user, so that permissions are
// really refused even when the tests run as root (as CI does).

#include <functional>
#include <string>

namespace zorva::test {

// Runs `body` in a child process as user "nobody" when running as root, or
// in this process otherwise, and returns the text it produced.
std::string run_unprivileged(const std::function<std::string()>& body);

}  // namespace zorva::test
