#pragma once
// The real app binary, started for one test and stopped after it.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorva::test {

struct ExitStatus {
  int code = -1;       // exit status, or -1 when killed by a signal
  std::string output;  // standard error and standard output, merged
};

class AppProcess {
 public:
  // Starts `binary` (the app by default) with `arguments` (one the app
  // ignores when none are given). `before_exec` runs in the child just
  // before exec (to drop privileges or set limits).
  explicit AppProcess(std::string binary = ZORVA_APP_BINARY, std::vector<std::string> unset_env = {},
                      std::function<void()> before_exec = nullptr, std::vector<std::string> arguments = {});
  ~AppProcess();
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Waits for the process to end on its own.
  std::optional<ExitStatus> wait(std::chrono::milliseconds deadline = std::chrono::seconds(20));
  // What it has written to standard output and standard error so far.
  std::string output() const;
  // The X window of the app, once it is mapped.
  std::string window_id(std::chrono::milliseconds deadline = std::chrono::seconds(20));

 private:
  pid_t pid_ = -1;
  std::string output_path_;
  std::string home_;
  bool ended_ = false;
};

// Runs a shell command and returns its standard output (trimmed).
std::string run_command(const std::string& command);

// The parent of process `pid`, from /proc; 0 when it is gone.
pid_t parent_of(pid_t pid);
// The web process that renders the app's page (a descendant of `app`, other
// than `other_than`); 0 when none comes within a few seconds.
pid_t web_process_of(pid_t app, pid_t other_than = 0);

}  // namespace zorva::test
