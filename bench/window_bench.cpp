// Benchmarks in the real window, each against a baseline measured in the
// same run: start-up and memory of the shipped binary against the smallest
// GTK 4 + WebKitGTK 6.0 window (bench/minimal_window); small calls against
// the engine's raw script-message echo in that window; then, in the app with
// the benchmark's baseline commands, read_file against a plain fetch (and
// the fastest Array build), write_file against a raw upload, and event
// latency to the page.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ipc/json_writer.h"
#include "shell/event_hub.h"
#include "support/temp_dir.h"
#include "window/app_process.h"
#include "window/test_server.h"

using namespace zorva::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kFloor = ZORVA_MINIMAL_WINDOW;

std::string read_file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// PSS in KiB summed over `root` and all its descendants.
long tree_pss_kib(pid_t root) {
  std::map<pid_t, pid_t> parent;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_file_text("/proc/" + name + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    parent[std::stoi(name)] = ppid;
  }
  long total = 0;
  for (const auto& [pid, ppid] : parent) {
    pid_t walk = pid;
    while (walk > 1 && walk != root) walk = parent.count(walk) ? parent[walk] : 0;
    if (walk != root) continue;
    std::istringstream rollup(read_file_text("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    std::string line;
    while (std::getline(rollup, line))
      if (line.rfind("Pss:", 0) == 0) total += std::stol(line.substr(4));
  }
  return total;
}

// Started like the app under test: its own process group and an empty home
// (cache, data and configuration), so both start equally cold.
std::vector<std::string> floor_homes;

pid_t spawn_floor(const std::string& url, bool echo = false) {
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
    ::execl(kFloor, kFloor, url.c_str(), echo ? "--echo" : static_cast<char*>(nullptr), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  return pid;
}

void stop_group(pid_t pid) {
  ::kill(-pid, SIGTERM);
  std::this_thread::sleep_for(300ms);
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double number_after(const std::string& report, const std::string& key) {
  const auto at = report.find("\"" + key + "\":");
  return at == std::string::npos ? -1 : std::stod(report.substr(at + key.size() + 3));
}

// A page that reports as soon as it sees the marker globals (or at once, for the baseline).
const char* kStartupPage = R"(
  const baseline = location.search.includes('baseline');
  while (!baseline && window.__ZORVA_DESKTOP__ !== true) await new Promise((r) => setTimeout(r, 1));
  report('seen');
)";

// Exec until the page reports, ours against the minimal window, median of
// seven runs, alternating.
void startup(TestServer& server, const char* what, const std::string& floor_url) {
  std::vector<double> ours, theirs;
  for (int run = 0; run < 7; ++run) {
    server.clear_reports();
    auto start = Clock::now();
    {
      AppProcess app(ZORVA_PRODUCT_BINARY);
      if (!server.next_report(30s)) return std::puts("startup: app page never reported"), void();
      ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    server.clear_reports();
    start = Clock::now();
    const pid_t browser = spawn_floor(floor_url);
    if (!server.next_report(30s)) return std::puts("startup: the minimal window's page never reported"), void();
    theirs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    stop_group(browser);
  }
  std::printf("startup, %s (median of 7): ours %.0f ms, minimal window %.0f ms, ratio %.2f\n", what, median(ours),
              median(theirs), median(ours) / median(theirs));
}

void startup_and_memory(TestServer& server) {
  server.set_page(kStartupPage);
  startup(server, "static page, until it sees the markers", "http://127.0.0.1:3000/?baseline");
  // The same page reporting at once in both: what the wait for the markers
  // costs, apart from the shell's own start.
  server.set_page("report('seen');");
  startup(server, "static page, reporting at once", "http://127.0.0.1:3000/");
  // The demo page, reporting once loaded (in the minimal window it only says
  // it is not in the desktop app).
  const std::string demo_folder = ZORVA_PAGE_API_DIR "/..";
  std::string demo = read_file_text(demo_folder + "/index.html");
  demo.insert(demo.rfind("</body>"),
              "<script>addEventListener('load', () => fetch('/report', { method: 'POST', body: '1' }));</script>");
  server.set_file("/", demo);
  server.set_file("/demo/demo.js", read_file_text(demo_folder + "/demo/demo.js"));
  server.set_file("/demo/demo.css", read_file_text(demo_folder + "/demo/demo.css"));
  startup(server, "demo page, until loaded", "http://127.0.0.1:3000/");

  // Memory, idle: on the demo page (which in the minimal window only says it
  // is not in the desktop app, so it lists nothing), and on a static page
  // that both render alike, which shows the shell's own cost.
  const std::string web = ZORVA_PAGE_API_DIR "/..";
  const auto measure = [&](const char* what) {
    long ours_kib, theirs_kib;
    {
      AppProcess app(ZORVA_PRODUCT_BINARY);
      std::this_thread::sleep_for(4s);
      ours_kib = tree_pss_kib(app.pid());
    }
    const pid_t browser = spawn_floor("http://127.0.0.1:3000/");
    std::this_thread::sleep_for(4s);
    theirs_kib = tree_pss_kib(browser);
    stop_group(browser);
    std::printf("memory, %s idle (PSS over all processes): ours %.1f MiB, minimal window %.1f MiB, ratio %.2f\n", what,
                ours_kib / 1024.0, theirs_kib / 1024.0, double(ours_kib) / double(theirs_kib));
  };
  server.set_file("/", read_file_text(web + "/index.html"));
  server.set_file("/demo/demo.js", read_file_text(web + "/demo/demo.js"));
  server.set_file("/demo/demo.css", read_file_text(web + "/demo/demo.css"));
  measure("demo page");
  server.set_file("/", "<!doctype html><title>idle</title><p>idle</p>");
  measure("static page");
}

// Small calls in the app against the engine's raw path in the minimal window:
// the same script-message handler with reply in a world of its own,
// answering each message with itself. Three rounds, alternating, best of
// each: the machine's drift falls on both alike.
void small_calls(TestServer& server) {
  const std::string page = R"(
    const time = async (body) => { const t0 = performance.now(); await body(); return performance.now() - t0; };
    const best = async (n, body) => { let b = Infinity; for (let i = 0; i < n; ++i) b = Math.min(b, await time(body)); return b; };
    const calls = 3000;
    const loop = (command) => async () => { for (let i = 0; i < calls; ++i) await zorva.invoke(command, { path: '/tmp' }); };
    const echoMs = await best(3, loop('bench_echo'));
    const urlMs = await best(3, loop('get_file_url'));
    const concurrentMs = await best(3, () => Promise.all(Array.from({ length: calls }, () => zorva.invoke('bench_echo', { path: '/tmp' }))));
    report({ echoPerSec: calls / echoMs * 1000, urlPerSec: calls / urlMs * 1000, concurrentPerSec: calls / concurrentMs * 1000 });
  )";
  double echo = 0, url = 0, concurrent = 0, raw = 0, raw_concurrent = 0, hop = 0;
  for (int round = 0; round < 3; ++round) {
    server.set_page(page);
    server.clear_reports();
    std::optional<std::string> ours;
    {
      AppProcess app;
      ours = server.next_report(120s);
    }
    server.set_file("/", "<!doctype html><title>floor</title><p>floor");
    server.clear_reports();
    const pid_t floor = spawn_floor(server.url(), true);
    const auto theirs = server.next_report(120s);
    const auto hopped = server.next_report(120s);
    stop_group(floor);
    if (!ours || !theirs || !hopped) return std::puts("small calls: no report"), void();
    hop = std::max(hop, number_after(*hopped, "hopPerSec"));
    echo = std::max(echo, number_after(*ours, "echoPerSec"));
    url = std::max(url, number_after(*ours, "urlPerSec"));
    concurrent = std::max(concurrent, number_after(*ours, "concurrentPerSec"));
    raw = std::max(raw, number_after(*theirs, "rawPerSec"));
    raw_concurrent = std::max(raw_concurrent, number_after(*theirs, "rawConcurrentPerSec"));
  }
  std::printf(
      "small calls, one at a time: bench_echo %.0f calls/s (get_file_url %.0f); the engine's raw echo in the "
      "minimal window %.0f calls/s; ratio %.2f\n",
      echo, url, raw, echo / raw);
  std::printf(
      "the raw echo through the hop between worlds our transport makes (page world -> event -> script "
      "world -> message -> event back), in the minimal window: %.0f calls/s, %.2f of the raw echo; ours is "
      "%.2f of that\n",
      hop, hop / raw, echo / hop);
  std::printf("small calls, 3000 at once: bench_echo %.0f calls/s; the engine's raw echo %.0f calls/s; ratio %.2f\n",
              concurrent, raw_concurrent, concurrent / raw_concurrent);
}

void page_benchmarks(TestServer& server, const std::string& dir) {
  std::string ten_mb(10 * 1000 * 1000, '\0');
  for (std::size_t i = 0; i < ten_mb.size(); ++i) ten_mb[i] = static_cast<char>(i * 31);
  {
    std::ofstream out(dir + "/ten.bin", std::ios::binary);
    out << ten_mb;
  }
  server.set_file("/ten.bin", ten_mb);
  server.set_page("const dir = '" + dir + "';\n" + R"(
    const time = async (body) => { const t0 = performance.now(); await body(); return performance.now() - t0; };
    const best = async (n, body) => { let b = Infinity; for (let i = 0; i < n; ++i) b = Math.min(b, await time(body)); return b; };
    const fetchMs = await best(5, async () => { const b = await (await fetch('/ten.bin')).arrayBuffer(); if (b.byteLength !== 10000000) throw 'size'; });
    // The Array floor: the same fetch, then the fastest known packed Array build.
    const arrayFloorMs = await best(5, async () => {
      const bytes = new Uint8Array(await (await fetch('/ten.bin')).arrayBuffer());
      const list = new Array(bytes.length).fill(0);
      for (let i = 0; i < bytes.length; ++i) list[i] = bytes[i];
      if (list.length !== 10000000) throw 'size';
    });
    const readMs = await best(5, async () => { const a = await zorva.invoke('read_file', { path: dir + '/ten.bin' }); if (a.length !== 10000000) throw 'size'; });
    const bytes = new Uint8Array(10000000).map((_, i) => (i * 31) & 255);
    const content = Array.from(bytes);
    const uploadMs = await best(5, () => zorva.invoke('bench_sink', bytes));
    const writeMs = await best(5, () => zorva.invoke('write_file', { path: dir + '/out.bin', content }));
    report({ fetchMs, arrayFloorMs, readMs, uploadMs, writeMs });
  )");
  server.clear_reports();
  std::optional<std::string> got;
  {
    AppProcess app;
    got = server.next_report(300s);
  }
  if (!got) return std::puts("page benchmarks: no report"), void();
  const std::string& r = *got;
  std::printf(
      "read_file 10 MB to a page Array: %.0f ms; fetch of the same file %.0f ms (ratio %.2f); fetch plus the "
      "fastest Array build %.0f ms, ratio %.2f\n",
      number_after(r, "readMs"), number_after(r, "fetchMs"), number_after(r, "readMs") / number_after(r, "fetchMs"),
      number_after(r, "arrayFloorMs"), number_after(r, "readMs") / number_after(r, "arrayFloorMs"));
  std::printf("write_file 10 MB from the page: %.0f ms, raw 10 MB upload %.0f ms, ratio %.2f\n",
              number_after(r, "writeMs"), number_after(r, "uploadMs"),
              number_after(r, "writeMs") / number_after(r, "uploadMs"));
  std::printf("(raw report: %s)\n", r.c_str());
}

// From a file's creation returning to the page's report of the event
// arriving at the benchmark: an upper bound, as it includes the report's own
// trip back over loopback.
void page_event_latency(TestServer& server, const std::string& dir) {
  const std::string watched = dir + "/watched";
  std::filesystem::create_directories(watched);
  server.set_page("const dir = '" + watched + "';\n" + R"(
    await zorva.listen('fs-change', (e) => { if (e.payload.kind === 'Create(File)') report(e.payload.paths[0]); });
    await zorva.invoke('watch_directory', { path: dir });
    report('ready');
  )");
  server.clear_reports();
  AppProcess app;
  if (!server.next_report(30s)) return std::puts("event latency: page not ready"), void();
  const std::string real = std::filesystem::canonical(watched).string();
  std::vector<double> latencies;
  for (int i = 0; i < 10000; ++i) {
    const std::string path = real + "/f" + std::to_string(i);
    ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
    const auto written = Clock::now();
    const auto got = server.next_report(5s);
    if (!got) return std::puts("event latency: an event never arrived"), void();
    if (*got != "\"" + path + "\"") return std::printf("event latency: unexpected %s\n", got->c_str()), void();
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - written).count());
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf("event latency to the page and back over %zu changes: p50 %.2f ms, p99 %.2f ms\n", latencies.size(),
              latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100]);
}

// The access check and the file-scope check on a granted service command,
// against the same command with both bypassed, interleaved in one page.
void access_check_cost(TestServer& server, const std::string& dir) {
  server.set_page("const path = '" + dir + "';\n" + R"(
    // Batches of ten calls of each in turn, the order alternating, summed per
    // command: drift and bursts of other work on the machine fall on both alike.
    const batch = async (command) => {
      const t0 = performance.now();
      for (let i = 0; i < 10; ++i) await zorva.invoke(command, { path });
      return performance.now() - t0;
    };
    const spent = { checked: 0, unchecked: 0 };
    for (let round = 0; round < 1000; ++round)
      for (const which of round % 2 ? ['checked', 'unchecked'] : ['unchecked', 'checked'])
        spent[which] += await batch('plugin:bench|' + which);
    const checked = 10000 / spent.checked * 1000, unchecked = 10000 / spent.unchecked * 1000;
    const checksNs = await zorva.invoke('plugin:bench|cost', { path });
    report({ checked, unchecked, checksNs });
  )");
  server.clear_reports();
  AppProcess app;
  const auto got = server.next_report(300s);
  if (!got) return std::puts("access check: no report"), void();
  const double checked = number_after(*got, "checked"), unchecked = number_after(*got, "unchecked");
  const double checks_us = number_after(*got, "checksNs") / 1000, round_trip_us = 1e6 / unchecked;
  std::printf(
      "granted service call with access and scope checks %.0f calls/s, both bypassed %.0f calls/s, "
      "ratio %.3f\n",
      checked, unchecked, checked / unchecked);
  std::printf("both checks timed in the app: %.2f us per call, %.2f %% of the bypassed round trip (%.0f us)\n",
              checks_us, checks_us / round_trip_us * 100, round_trip_us);
}

// The file-system service against the same work without it, in one page:
// a 10 MB read into a Uint8Array against a fetch into an ArrayBuffer, a 10 MB
// raw-body write against a raw upload, the line reader against small calls,
// and the gaps between frames while a 100,000-file tree is deleted.
void file_service(TestServer& server, const std::string& dir) {
  std::string ten_mb(10 * 1000 * 1000, 'x');
  for (std::size_t i = 0; i < ten_mb.size(); i += 64) ten_mb[i] = '\n';
  {
    std::ofstream out(dir + "/ten.txt", std::ios::binary);
    out << ten_mb;
  }
  server.set_file("/ten.txt", ten_mb);
  for (const auto& [name, size] : {std::pair{"one.bin", 1000 * 1000}, std::pair{"hundred.bin", 100 * 1000 * 1000}}) {
    std::string bytes(static_cast<std::size_t>(size), 'y');
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    server.set_file(std::string("/") + name, std::move(bytes));
  }
  const std::string tree = dir + "/tree";
  for (int folder = 0; folder < 100; ++folder) {
    const std::string sub = tree + "/d" + std::to_string(folder);
    std::filesystem::create_directories(sub);
    for (int file = 0; file < 1000; ++file) ::close(::creat((sub + "/f" + std::to_string(file)).c_str(), 0644));
  }
  ::setenv("ZORVA_BENCH_CHOSEN", dir.c_str(), 1);
  server.set_page("const dir = '" + dir + "';\n" + R"(
    const time = async (body) => { const t0 = performance.now(); await body(); return performance.now() - t0; };
    const best = async (n, body) => { let b = Infinity; for (let i = 0; i < n; ++i) b = Math.min(b, await time(body)); return b; };
    const fetchMs = await best(5, async () => { const b = await (await fetch('/ten.txt')).arrayBuffer(); if (b.byteLength !== 10000000) throw 'size'; });
    const readMs = await best(5, async () => {
      const a = new Uint8Array(await zorva.invoke('plugin:fs|read_file', { path: dir + '/ten.txt' }));
      if (a.length !== 10000000) throw 'size';
    });
    // Reads of 1 and 100 MB against fetches of the same files.
    const sizes = {};
    for (const [name, size] of [['one.bin', 1000000], ['hundred.bin', 100000000]]) {
      const fetchSize = await best(3, async () => { const b = await (await fetch('/' + name)).arrayBuffer(); if (b.byteLength !== size) throw 'size'; });
      const readSize = await best(3, async () => { const b = await zorva.invoke('plugin:fs|read_file', { path: dir + '/' + name }); if (b.byteLength !== size) throw 'size'; });
      sizes[name] = [readSize, fetchSize];
    }
    const bytes = new Uint8Array(10000000).fill(120);
    const uploadMs = await best(5, () => zorva.invoke('bench_sink', bytes));
    const writeMs = await best(5, () => zorva.invoke('plugin:fs|write_file', bytes, { headers: { path: encodeURIComponent(dir + '/out.bin') } }));
    // Lines and small calls in alternating batches, summed: drift falls on both alike.
    const lines = 10000;
    const rid = await zorva.invoke('plugin:fs|read_text_file_lines', { path: dir + '/ten.txt' });
    let linesMs = 0, callsMs = 0;
    for (let round = 0; round < 20; ++round) {
      linesMs += await time(async () => { for (let i = 0; i < lines / 20; ++i) await zorva.invoke('plugin:fs|read_text_file_lines_next', { rid }); });
      callsMs += await time(async () => { for (let i = 0; i < lines / 20; ++i) await zorva.invoke('bench_echo', { path: '/tmp' }); });
    }
    await zorva.invoke('plugin:resources|close', { rid });
    // Frame gaps while a large tree is deleted.
    const gaps = [];
    let last = performance.now(), deleting = true;
    const frame = (now) => { gaps.push(now - last); last = now; if (deleting) requestAnimationFrame(frame); };
    requestAnimationFrame(frame);
    const deleteMs = await time(() => zorva.invoke('delete_path', { path: dir + '/tree' }));
    deleting = false;
    gaps.sort((a, b) => a - b);
    report({ fetchMs, readMs, oneRead: sizes['one.bin'][0], oneFetch: sizes['one.bin'][1],
             hundredRead: sizes['hundred.bin'][0], hundredFetch: sizes['hundred.bin'][1], uploadMs, writeMs, linesPerSec: lines / linesMs * 1000, callsPerSec: lines / callsMs * 1000,
             deleteMs, frames: gaps.length, p99: gaps[Math.floor(gaps.length * 0.99)] || 0, maxGap: gaps[gaps.length - 1] || 0 });
  )");
  server.clear_reports();
  AppProcess app;
  const auto got = server.next_report(300s);
  ::unsetenv("ZORVA_BENCH_CHOSEN");
  if (!got) return std::puts("file service: no report"), void();
  const std::string& r = *got;
  const auto n = [&](const char* key) { return number_after(r, key); };
  std::printf("plugin:fs|read_file 10 MB to a Uint8Array %.0f ms, fetch to an ArrayBuffer %.0f ms, ratio %.2f\n",
              n("readMs"), n("fetchMs"), n("readMs") / n("fetchMs"));
  std::printf(
      "plugin:fs|read_file 1 MB %.1f ms, fetch %.1f ms, ratio %.2f; 100 MB %.0f ms, fetch %.0f ms, ratio %.2f\n",
      n("oneRead"), n("oneFetch"), n("oneRead") / n("oneFetch"), n("hundredRead"), n("hundredFetch"),
      n("hundredRead") / n("hundredFetch"));
  std::printf("plugin:fs|write_file 10 MB raw body %.0f ms, raw upload %.0f ms, ratio %.2f\n", n("writeMs"),
              n("uploadMs"), n("writeMs") / n("uploadMs"));
  std::printf("line reader %.0f lines/s, small calls %.0f calls/s, ratio %.2f\n", n("linesPerSec"), n("callsPerSec"),
              n("linesPerSec") / n("callsPerSec"));
  std::printf("frames while deleting 100,000 files (%.0f ms): %.0f frames, gap p99 %.1f ms, max %.1f ms\n",
              n("deleteMs"), n("frames"), n("p99"), n("maxGap"));
}

long status_kib(pid_t pid, const std::string& field) {
  std::istringstream status(read_file_text("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// fs-change events into a page listener: 100,000 from a thread, as a watcher
// emits them, against the same events handed over in one evaluated script
// (the engine's coalesced floor); then the same burst into a page that is
// busy for two seconds, with the UI process's memory before and after.
void event_delivery(TestServer& server) {
  server.set_page(R"(
    let got = 0, target = 0, overflowed = false, done = () => {};
    await zorva.listen('fs-change', ({ payload }) => {
      if (payload.kind === 'Other') overflowed = true;
      if (++got === target || overflowed) done();
    });
    const run = async (command, n) => {
      got = 0; target = n; overflowed = false;
      const arrived = new Promise((r) => (done = r));
      const t0 = performance.now();
      await zorva.invoke(command, { count: n });
      await arrived;
      return performance.now() - t0;
    };
    const n = 100000;
    let floorMs = Infinity, oursMs = Infinity;
    for (let round = 0; round < 3; ++round) {
      floorMs = Math.min(floorMs, await run('bench_events_floor', n));
      oursMs = Math.min(oursMs, await run('bench_events', n));
    }
    report({ floorPerSec: n / floorMs * 1000, oursPerSec: n / oursMs * 1000, allArrived: got === n && !overflowed });
    await new Promise((r) => setTimeout(r, 200));
    report('busy');
    // A page busy for two seconds as the burst starts.
    got = 0; target = n; overflowed = false;
    const arrived = new Promise((r) => (done = r));
    await zorva.invoke('bench_events', { count: n });
    const t0 = performance.now();
    while (performance.now() - t0 < 2000);
    await arrived;
    report({ got, overflowed });
  )");
  server.clear_reports();
  AppProcess app;
  const auto rates = server.next_report(300s);
  if (!rates) return std::puts("event delivery: no report"), void();
  std::printf(
      "fs-change into a page listener: %.0f events/s; one evaluated script of the same events %.0f events/s; "
      "ratio %.2f (all arrived: %s)\n",
      number_after(*rates, "oursPerSec"), number_after(*rates, "floorPerSec"),
      number_after(*rates, "oursPerSec") / number_after(*rates, "floorPerSec"),
      rates->find("\"allArrived\":true") != std::string::npos ? "yes" : "no");
  if (!server.next_report(30s)) return std::puts("event delivery: no busy round"), void();
  const long before = status_kib(app.pid(), "VmRSS");
  long peak = before;
  std::optional<std::string> busy;
  for (int i = 0; i < 600 && !(busy = server.next_report(50ms)); ++i)
    peak = std::max(peak, status_kib(app.pid(), "VmRSS"));
  if (!busy) return std::puts("event delivery: the busy page never reported"), void();
  std::printf(
      "100,000 changes into a page busy for 2 s: UI process RSS %.1f MiB before, peak %.1f MiB (+%.1f MiB; the "
      "queue's bound is %zu MiB); page got %s\n",
      before / 1024.0, peak / 1024.0, (peak - before) / 1024.0, zorva::shell::EventHub::kMaxQueuedBytes >> 20,
      busy->c_str());
}

}  // namespace

// The demo's flow as a person makes it, on a folder they opened: list a
// folder of 10,000 files (its entries and each file's size, as the demo lists
// an opened folder), open a 1 MB file, save it, see the change (the listing
// again once the change event has come). In the app through the file-system
// service and a watch; in the minimal window the same steps over fetch
// against a loopback server that has every answer ready (the floor: no disk,
// no checks, no watch). Best of five each.
void demo_flow(TestServer& server, const std::string& dir) {
  const std::string folder = dir + "/flow";
  std::filesystem::create_directories(folder);
  std::string listing = "[";
  for (int i = 0; i < 10000; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    std::ofstream(folder + "/" + name) << "x";
    listing += (i ? "," : "") + std::string("{\"name\":") + zorva::json::quoted(name) +
               ",\"path\":" + zorva::json::quoted(folder + "/" + name) +
               R"(,"is_dir":false,"size":1,"extension":"txt"})";
  }
  std::string one_mb(1000 * 1000, '\0');
  for (std::size_t i = 0; i < one_mb.size(); ++i) one_mb[i] = static_cast<char>(i * 7);
  std::ofstream(folder + "/one.bin", std::ios::binary) << one_mb;
  listing +=
      R"(,{"name":"one.bin","path":")" + folder + R"(/one.bin","is_dir":false,"size":1000000,"extension":"bin"}])";
  server.set_file("/flow/list.json", listing);
  server.set_file("/flow/one.bin", one_mb);
  server.set_page("const folder = '" + folder + "';\n" + R"(
    const time = async (body) => { const t0 = performance.now(); await body(); return performance.now() - t0; };
    const best = async (n, body) => { let b = Infinity; for (let i = 0; i < n; ++i) b = Math.min(b, await time(body)); return b; };
    const check = (list, bytes) => { if (list.length !== 10001 || bytes.length !== 1000000) throw 'size'; };
    if (window.__ZORVA_DESKTOP__) {
      const fs = await import('/api/fs.js');
      // As the demo lists a folder the user opened.
      const list = async () => Promise.all((await fs.readDir(folder)).map(async (entry) => {
        const info = entry.isFile ? await fs.stat(folder + '/' + entry.name) : null;
        return { name: entry.name, size: info ? info.size : 0 };
      }));
      let changed = null;
      await fs.watch(folder, (change) => { if (changed && change.paths.some((p) => p.endsWith('/one.bin'))) changed(); });
      const steps = {};
      const step = async (name, body) => { const t0 = performance.now(); const v = await body(); steps[name] = Math.min(steps[name] ?? Infinity, performance.now() - t0); return v; };
      const flowMs = await best(5, async () => {
        const entries = await step('list', list);
        const bytes = await step('open', () => fs.readFile(folder + '/one.bin'));
        const seen = new Promise((resolve) => { changed = resolve; });
        await step('save', () => fs.writeFile(folder + '/one.bin', bytes));
        await step('change', () => seen);
        changed = null;
        check(await step('relist', list), new Uint8Array(bytes));
        check(entries, new Uint8Array(bytes));
      });
      const readDirMs = await best(5, () => fs.readDir(folder));
      const statsMs = await best(5, () => Promise.all(Array.from({ length: 10000 }, (_, i) => fs.stat(folder + '/f' + i + '.txt'))));
      report({ flowMs, steps, readDirMs, statsMs });
    } else {
      const flowMs = await best(5, async () => {
        const entries = await (await fetch('/flow/list.json')).json();
        const bytes = new Uint8Array(await (await fetch('/flow/one.bin')).arrayBuffer());
        if (!(await fetch('/flow/one.bin', { method: 'POST', body: bytes })).ok) throw 'save';
        check(await (await fetch('/flow/list.json')).json(), bytes);
        check(entries, bytes);
      });
      report({ floorMs: flowMs });
    }
  )");
  ::setenv("ZORVA_BENCH_CHOSEN", folder.c_str(), 1);
  server.clear_reports();
  std::optional<std::string> ours;
  {
    AppProcess app;
    ours = server.next_report(300s);
  }
  ::unsetenv("ZORVA_BENCH_CHOSEN");
  server.clear_reports();
  const pid_t floor = spawn_floor(server.url());
  const auto theirs = server.next_report(300s);
  stop_group(floor);
  if (!ours || !theirs) return std::puts("demo flow: no report"), void();
  std::printf(
      "the demo's flow on an opened folder (list 10,000 files with their sizes, open 1 MB, save it, see the change, "
      "list again): ours %.0f ms, the same steps over fetch against a ready loopback server in the minimal window "
      "%.0f ms, ratio %.2f (raw reports: %s %s)\n",
      number_after(*ours, "flowMs"), number_after(*theirs, "floorMs"),
      number_after(*ours, "flowMs") / number_after(*theirs, "floorMs"), ours->c_str(), theirs->c_str());
}

int main(int argc, char** argv) {
  TestServer server(3000);  // the address the shipped development build opens
  std::string dir = temp_base() + "/zorva-window-bench-XXXXXX";
  if (!::mkdtemp(dir.data())) return 1;
  const std::string only = argc > 1 ? argv[1] : "";
  if (only.empty() || only == "startup") startup_and_memory(server);
  if (only.empty() || only == "calls") small_calls(server);
  if (only.empty() || only == "page") page_benchmarks(server, dir);
  if (only.empty() || only == "events") page_event_latency(server, dir);
  if (only.empty() || only == "delivery") event_delivery(server);
  if (only.empty() || only == "access") access_check_cost(server, dir);
  if (only.empty() || only == "fs") file_service(server, dir);
  if (only.empty() || only == "flow") demo_flow(server, dir);
  std::filesystem::remove_all(dir);
  for (const auto& home : floor_homes) std::filesystem::remove_all(home);
}
