#pragma once
// Benchmarks in the real window, each against a baseline measured in the
// same run. The transport and start-up ones (window_bench.cpp) set the app
// and its calls against the smallest GTK 4 + WebKitGTK 6.0 window
// (bench/minimal_window) and the engine's raw script-message echo there; the
// service ones (window_bench_services.cpp) set the file-system service and
// its events against the same work without them. Each prints its figures.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "window/test_server.h"

namespace zorva::bench {

using Clock = std::chrono::steady_clock;

// The text of the file at `path` (empty when it cannot be read).
std::string read_file_text(const std::string& path);
// PSS in KiB summed over `root` and all its descendants.
long tree_pss_kib(pid_t root);
// The same split by process: `root` itself (the UI process), the engine's
// web processes and its network process among the descendants, and all.
struct TreePss {
  long ui_kib = 0, web_kib = 0, network_kib = 0, total_kib = 0;
};
TreePss tree_pss(pid_t root);
// The X window that process `pid` shows, once it is mapped; empty when none
// is within the deadline.
std::string window_of(pid_t pid, std::chrono::milliseconds deadline = std::chrono::seconds(20));
// A field of /proc/<pid>/status in KiB (-1 when absent), e.g. "VmRSS".
long status_kib(pid_t pid, const std::string& field);
// Starts the minimal window on `url` with `options` (--echo, --extension
// DIR: see minimal_window.cpp), like the app under test: its own process
// group and an empty home, so both start equally cold.
pid_t spawn_floor(const std::string& url, const std::vector<std::string>& options = {});
// Ends the process group `pid` leads, politely first.
void stop_group(pid_t pid);
// Removes the homes the minimal windows were started with.
void remove_floor_homes();
double median(std::vector<double> v);
// The number after "key": in a page's JSON report (-1 when absent).
double number_after(const std::string& report, const std::string& key);

// Start-up and memory against the minimal window.
void startup_and_memory(test::TestServer& server);
// Memory on a real page (bench/real_page) with its editor focused and typed
// in, against the minimal window on the same page.
void real_page_memory(test::TestServer& server);
// Small calls, one at a time and 3,000 at once, against the raw echo.
void small_calls(test::TestServer& server);
// read_file and write_file of 10 MB against a fetch, a raw upload and the
// durable floor (the same bytes saved beside a file and renamed over it).
void page_benchmarks(test::TestServer& server, const std::string& dir);
// read_file of 10 MB into a page Array against fetch and the same Array
// build in the minimal window, both warmed.
void whole_file_pair(test::TestServer& server, const std::string& dir);
// The web-process extension prototype against the raw echo and today's path.
void extension_call_path(test::TestServer& server, const std::string& dir);
// From a file's creation to the page's fs-change listener.
void page_event_latency(test::TestServer& server, const std::string& dir);
// What the access and scope checks add to a granted command.
void access_check_cost(test::TestServer& server, const std::string& dir);
// The file-system service against the same work without it.
void file_service(test::TestServer& server, const std::string& dir);
// fs-change events into a page listener, idle and busy.
void event_delivery(test::TestServer& server);
// The demo's flow on an opened folder against fetch from a ready server.
void demo_flow(test::TestServer& server, const std::string& dir);

}  // namespace zorva::bench
