/*
 * Runs a binary as a child process in its own group, with a temporary home and a file that
 * collects its output. The constructor prepares both before it forks; wait polls for the end and
 * reaps the child, and the destructor ends whatever wait has not seen end, then removes the files.
 * The free functions run shell commands and follow parent links in /proc to find the app's window
 * and web process.
 */
#include "window/app_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

namespace zorva::test {

using namespace std::chrono_literals;

AppProcess::AppProcess(std::string binary, std::vector<std::string> unset_env, std::function<void()> before_exec,
                       std::vector<std::string> arguments) {
  if (arguments.empty()) arguments.push_back("--");  // an argument that names nothing to open
  // These pointers lead into the strings themselves, so the arguments must not grow or move from
  // here until exec.
  std::vector<char*> argv{binary.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // mkstemp replaces the X's in place, so afterwards path holds the real name.
  std::string path = temp_base() + "/zorva-app-output-XXXXXX";
  const int out = ::mkstemp(path.data());
  if (out < 0) throw std::runtime_error("mkstemp failed");
  ::fchmod(out, 0666);
  output_path_ = path;
  // A home of its own: the web engine's cache and storage start empty, and a
  // page cached by an earlier run can never stand in for this test's page.
  std::string home = temp_base() + "/zorva-app-home-XXXXXX";
  if (!::mkdtemp(home.data())) throw std::runtime_error("mkdtemp failed");
  ::chmod(home.c_str(), 0777);
  home_ = home;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::setpgid(0, 0);  // its own group, so the web engine's helpers go with it
    ::setenv("GTK_A11Y", "none", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"})
      ::setenv(name, (home_ + "/" + name).c_str(), 1);
    // Comes after the settings above so that a caller can take one back, as by naming GTK_A11Y;
    // before_exec runs later still and has the last word.
    for (const auto& name : unset_env) ::unsetenv(name.c_str());
    if (before_exec) before_exec();
    ::execv(binary.c_str(), argv.data());
    // Reached only when exec fails. _Exit keeps the child from running the exit handlers it
    // inherited from the test.
    std::_Exit(127);
  }
  ::close(out);
}

AppProcess::~AppProcess() {
  if (!ended_ && pid_ > 0) {
    ::kill(-pid_, SIGTERM);
    if (!wait(3s)) {
      ::kill(-pid_, SIGKILL);
      // Reaps the killed child, which would otherwise stay a zombie.
      wait(3s);
    }
  }
  ::unlink(output_path_.c_str());
  std::error_code ignored;
  // The error code overload reports a failed removal without throwing out of the destructor.
  std::filesystem::remove_all(home_, ignored);
}

// Polls, since waitpid has no timeout of its own. Gives nothing at the deadline or when waitpid
// fails, as on a second call after the child was reaped.
std::optional<ExitStatus> AppProcess::wait(std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  while (true) {
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (done < 0 || std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
  ended_ = true;
  ::kill(-pid_, SIGKILL);  // leftover helpers of the group
  return ExitStatus{WIFEXITED(status) ? WEXITSTATUS(status) : -1, output()};
}

// Reads the file from its start on each call, so it works while the app is still writing.
std::string AppProcess::output() const {
  std::ifstream in(output_path_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string AppProcess::window_id(std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < until) {
    const std::string id = run_command("xdotool search --onlyvisible --pid " + std::to_string(pid_) +
                                       " --name 'ZORVA Workspace' 2>/dev/null | head -n1");
    if (!id.empty()) return id;
    std::this_thread::sleep_for(50ms);
  }
  return {};
}

std::string run_command(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  ::pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

pid_t parent_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The name in parentheses may itself hold spaces or a parenthesis, so parsing starts after the
  // last one: "12 (a) b) S 7" gives 7.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  char state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

pid_t web_process_of(pid_t app, pid_t other_than) {
  for (int i = 0; i < 200; ++i) {
    std::istringstream pids(run_command("pgrep -x WebKitWebProces") /* the name as the kernel keeps it */);
    for (pid_t pid; pids >> pid;) {
      if (pid == other_than) continue;
      // Climbs through any processes in between, and stops at 1 or at the 0 of a process that has
      // gone.
      for (pid_t up = parent_of(pid); up > 1; up = parent_of(up))
        if (up == app) return pid;
    }
    std::this_thread::sleep_for(50ms);
  }
  return 0;
}

}  // namespace zorva::test
