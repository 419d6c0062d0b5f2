#pragma once
// Runs a piece of a test in a child process: as an unprivileged user, so that
// permissions are really refused even when the tests run as root (as CI does),
// or in a namespace of its own.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorva::test {

// Runs `prepare` then `body` in a forked child and returns the text `body`
// produced; nullopt when `prepare` returned false or the child failed.
std::optional<std::string> run_in_child(const std::function<bool()>& prepare, const std::function<std::string()>& body);

// Runs `body` as user "nobody" when running as root, or in this process
// otherwise, and returns the text it produced.
std::string run_unprivileged(const std::function<std::string()>& body);

// Runs `body` in a child as `uid` with primary group `gid` and exactly the
// supplementary `groups` (numeric ids need no account). Needs root; throws
// when the child cannot become that user or fails.
std::string run_as(uid_t uid, gid_t gid, std::vector<gid_t> groups, const std::function<std::string()>& body);

// A program run to its end: its exit status (127 when it could not be
// started, as a shell says; -1 when it did not exit) and what it wrote to
// stdout and stderr together.
struct ProgramRun {
  int status = -1;
  std::string output;
};

// Runs `args` (args[0] looked up in PATH, then in /usr/sbin and /sbin, which
// some runners leave out of root's PATH) with no input.
ProgramRun run_program(const std::vector<std::string>& args);

}  // namespace zorva::test
