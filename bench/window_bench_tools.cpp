// The measuring tools the window benchmarks share.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"
#include "window/app_process.h"
#include "window_bench.h"

namespace zorva::bench {

using namespace std::chrono_literals;
using test::temp_base;

// A file that can't be opened reads as empty text, so callers that look for lines in it find none
// instead of getting an error.
std::string read_file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes one snapshot of parent links from /proc, then adds up each process whose chain of parents
// reaches `root`. A process that exits between the two steps adds 0, because its files then read
// as empty.
TreePss tree_pss(pid_t root) {
  std::map<pid_t, pid_t> parent;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_file_text("/proc/" + name + "/stat");
    // The program name sits in parentheses and may itself hold spaces or ")", so the fields are
    // counted from the last one: "12 (a) b) S 1" leaves "S 1", state then parent.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    parent[std::stoi(name)] = ppid;
  }
  TreePss sum;
  for (const auto& [pid, ppid] : parent) {
    // Climbs parent by parent: with root 100, 120 -> 110 -> 100 counts. A parent missing from the
    // snapshot turns into 0, which ends the climb outside the tree.
    pid_t walk = pid;
    while (walk > 1 && walk != root) walk = parent.count(walk) ? parent[walk] : 0;
    if (walk != root) continue;
    const std::string proc = "/proc/" + std::to_string(pid);
    // PSS splits shared pages among the processes that map them, so adding it across the tree
    // doesn't count them twice.
    long pss = 0;
    std::istringstream rollup(read_file_text(proc + "/smaps_rollup"));
    std::string line;
    while (std::getline(rollup, line))
      if (line.rfind("Pss:", 0) == 0) pss += std::stol(line.substr(4));
    // The kernel keeps 15 characters of a program's name.
    const std::string name = read_file_text(proc + "/comm");
    // A process matching none of these goes into the total alone, so the three parts can add up to
    // less than it.
    if (pid == root)
      sum.ui_kib += pss;
    else if (name.starts_with("WebKitWebProces"))
      sum.web_kib += pss;
    else if (name.starts_with("WebKitNetworkPr"))
      sum.network_kib += pss;
    sum.total_kib += pss;
  }
  return sum;
}

long tree_pss_kib(pid_t root) { return tree_pss(root).total_kib; }

// Polls until a visible window shows up and returns empty at the deadline. The time is checked
// only between searches, so a slow search can overrun it.
std::string window_of(pid_t pid, std::chrono::milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  while (Clock::now() < until) {
    const std::string id =
        test::run_command("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null | head -n1");
    if (!id.empty()) return id;
    std::this_thread::sleep_for(50ms);
  }
  return {};
}

// Started like the app under test: its own process group and an empty home
// (cache, data and configuration), so both start equally cold.
namespace {
std::vector<std::string> floor_homes;
constexpr const char* kFloor = ZORVA_MINIMAL_WINDOW;
}  // namespace

// mkdtemp fills in the X's in place, and the folder is listed before the fork so that the parent's
// remove_floor_homes can find it.
pid_t spawn_floor(const std::string& url, const std::vector<std::string>& options) {
  std::string home = temp_base() + "/zorva-floor-home-XXXXXX";
  if (!::mkdtemp(home.data())) throw std::runtime_error("mkdtemp failed");
  floor_homes.push_back(home);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::setenv("GTK_A11Y", "none", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
      ::setenv(name, (home + "/" + name).c_str(), 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(kFloor), const_cast<char*>(url.c_str())};
    for (const std::string& option : options) argv.push_back(const_cast<char*>(option.c_str()));
    argv.push_back(nullptr);
    ::execv(kFloor, argv.data());
    // Reached only when execv fails; _Exit skips the exit handlers and buffered output copied from
    // the parent.
    std::_Exit(127);
  }
  return pid;
}

// The negative pid signals the whole process group, so `pid` must lead one, as spawn_floor's child
// does. Whatever outlasts the 300 ms is killed, and waitpid then reaps the leader.
void stop_group(pid_t pid) {
  ::kill(-pid, SIGTERM);
  std::this_thread::sleep_for(300ms);
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// Sorts its own copy. An even count gives the upper middle value: {1, 2, 3, 4} gives 3. `v` must
// not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The 3 covers two quotes and the colon; -1 means the key is absent.
double number_after(const std::string& report, const std::string& key) {
  const auto at = report.find("\"" + key + "\":");
  return at == std::string::npos ? -1 : std::stod(report.substr(at + key.size() + 3));
}

// Gives -1 when the field or the process is missing; stol skips the padding and stops before the
// unit.
long status_kib(pid_t pid, const std::string& field) {
  std::istringstream status(read_file_text("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

void remove_floor_homes() {
  for (const auto& home : floor_homes) std::filesystem::remove_all(home);
  floor_homes.clear();
}

}  // namespace zorva::bench
