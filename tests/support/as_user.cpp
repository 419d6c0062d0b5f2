/*
 * Forks children for tests and brings back what they write through a pipe. One route runs a
 * callable in the forked copy after a preparation step, which the user-switching helpers use to
 * drop ids without changing the test process itself; the other executes a program. Both parents
 * close their write end, read to end of file and only then reap the child, so output larger than
 * the pipe's capacity cannot leave the two waiting on each other.
 */
#include "support/as_user.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace zorva::test {

std::optional<std::string> run_in_child(const std::function<bool()>& prepare,
                                        const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (!prepare()) std::_Exit(3);
    const std::string text = body();
    std::size_t done = 0;
    // A write may take only part: if 4096 of 10000 bytes go, the next starts at 4096 with 5904
    // left.
    while (done < text.size()) {
      const ssize_t put = ::write(fds[1], text.data() + done, text.size() - done);
      if (put <= 0) std::_Exit(4);
      done += static_cast<std::size_t>(put);
    }
    // Skips exit handlers and stdio buffers inherited from the parent, which would otherwise run
    // or flush twice.
    std::_Exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Partial text from a failed child is dropped; an empty string with status 0 still counts as
  // success.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

std::string run_unprivileged(const std::function<std::string()>& body) {
  // Without root the body's changes to memory persist; in the child only its text survives.
  if (::geteuid() != 0) return body();
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) throw std::runtime_error("no user 'nobody'");
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  auto text =
      run_in_child([&] { return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0; }, body);
  if (!text) throw std::runtime_error("unprivileged child failed");
  return *text;
}

std::string run_as(uid_t uid, gid_t gid, std::vector<gid_t> groups, const std::function<std::string()>& body) {
  // The groups go first: once the uid is dropped they can no longer be set.
  auto text = run_in_child(
      [&] {
        return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 &&
               ::geteuid() == uid;
      },
      body);
  if (!text) throw std::runtime_error("the child running as uid " + std::to_string(uid) + " failed");
  return *text;
}

ProgramRun run_program(const std::vector<std::string>& args) {
  // Everything the child needs is made before the fork: after it, only calls
  // that are safe in a copy of a threaded process.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> fallbacks;
  if (!args.empty() && args[0].find('/') == std::string::npos) {
    for (const char* dir : {"/usr/sbin/", "/sbin/"}) fallbacks.push_back(dir + args[0]);
  }
  int fds[2];
  if (args.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    // The duplicates lack close-on-exec, so they outlive the exec while the original pipe ends
    // close.
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(fds[1], 1) < 0 || ::dup2(fds[1], 2) < 0) std::_Exit(126);
    ::execvp(argv[0], argv.data());
    // Reached only when execvp failed; argv[0] keeps the bare name.
    for (const std::string& path : fallbacks) ::execv(path.c_str(), argv.data());
    std::_Exit(127);
  }
  ::close(fds[1]);
  ProgramRun run;
  if (child < 0) {
    ::close(fds[0]);
    return run;
  }
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<std::size_t>(got));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal leaves the status at -1.
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

}  // namespace zorva::test
