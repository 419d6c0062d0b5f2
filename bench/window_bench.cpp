// Benchmarks in the real window (window_bench.h): start-up, memory and
// small calls against the smallest GTK 4 + WebKitGTK 6.0 window, and
// read_file and write_file against a plain fetch, a raw upload and a durable
// save of the same bytes; then the service benchmarks. `window_bench <name>` runs one of them.

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "durable_save.h"
#include "support/temp_dir.h"
#include "window/app_process.h"
#include "window_bench.h"

namespace zorva::bench {

using namespace std::chrono_literals;
using test::AppProcess;
using test::TestServer;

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

// Exec until the page sees the markers: a start with the window's state
// and 64 remembered folders to admit again, against a first start (an empty
// state folder each time), median of nine, alternating. The remembered
// folders must all still be there afterwards, or the runs measured nothing.
void startup_restored(TestServer& server, const std::string& dir) {
  const std::string state = dir + "/restored-state", folders = dir + "/remembered";
  std::filesystem::create_directories(state + "/com.zorva.workspace");
  std::string kept = "{\"paths\":[";
  for (int i = 0; i < 64; ++i) {
    const std::string folder = folders + "/project" + std::to_string(i);
    std::filesystem::create_directories(folder);
    struct stat info {};
    ::stat(folder.c_str(), &info);
    kept += std::string(i ? "," : "") + "\n{\"url\":\"file://" + folder + "\",\"folder\":true,\"recursive\":true," +
            "\"device\":" + std::to_string(info.st_dev) + ",\"inode\":" + std::to_string(info.st_ino) + "}";
  }
  std::ofstream(state + "/com.zorva.workspace/chosen-paths.json") << kept << "\n]}\n";
  std::ofstream(state + "/com.zorva.workspace/window.json")
      << R"({"width":1200,"height":800,"x":40,"y":30,"maximized":false,"fullscreen":false,"zoom":1.1})"
      << "\n";
  server.set_page(kStartupPage);
  const auto run = [&server](const std::string& state_home) -> std::optional<double> {
    server.clear_reports();
    const auto start = Clock::now();
    AppProcess app(ZORVA_PRODUCT_BINARY, {}, [state_home] { ::setenv("XDG_STATE_HOME", state_home.c_str(), 1); });
    if (!server.next_report(30s)) return std::nullopt;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  std::vector<double> first, restored;
  for (int i = 0; i < 9; ++i) {
    const std::string empty = dir + "/first-state" + std::to_string(i);
    std::filesystem::create_directories(empty);
    const auto a = run(empty), b = run(state);
    if (!a || !b) return std::puts("startup restored: a page never reported"), void();
    first.push_back(*a);
    restored.push_back(*b);
  }
  const std::string after = read_file_text(state + "/com.zorva.workspace/chosen-paths.json");
  const auto entries = std::count(after.begin(), after.end(), '{') - 1;
  std::printf(
      "startup with the window's state and %ld remembered folders restored (median of 9): %.0f ms, first "
      "start %.0f ms, ratio %.3f\n",
      static_cast<long>(entries), median(restored), median(first), median(restored) / median(first));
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
  real_page_memory(server);
}

namespace {

// One run's figures, each the median of its samples.
struct RealPageRun {
  TreePss pss;
  bool ok = false;
};

// Waits for the real page to be up in the window of `pid` (editor, worker,
// service worker and its cache), types into the editor as a user does, and
// samples PSS once the window has settled.
RealPageRun typed_and_settled(TestServer& server, pid_t pid, const char* who) {
  const auto ready = server.next_report(60s);
  if (!ready || ready->find("\"ready\":true") == std::string::npos || number_after(*ready, "cached") < 3) {
    std::printf("real page: %s never had it up (%s)\n", who, ready.value_or("no report").c_str());
    return {};
  }
  const std::string window = window_of(pid);
  if (window.empty()) return std::printf("real page: %s shows no window\n", who), RealPageRun{};
  // A click into the editor and a line typed, through the X server: the
  // window's own way to the focus and the keys, as for a user.
  test::run_command("xdotool windowactivate --sync " + window + " mousemove --window " + window +
                    " 400 300 click 1 sleep 0.3 type --delay 15 'typed by hand: a line of prose with a mispelt wrod'");
  // The page reports the line as it stands a moment after each change; the
  // last word says it is all there.
  for (std::optional<std::string> typed; !typed || typed->find("wrod") == std::string::npos;)
    if (!(typed = server.next_report(20s)))
      return std::printf("real page: %s never saw the typed text\n", who), RealPageRun{};
  // Idle: what the window does a moment after a load or the first keys
  // (the dictionaries, giving back what they left free) is done.
  std::this_thread::sleep_for(5s);
  std::vector<double> ui, web, network, total;
  for (int sample = 0; sample < 7; ++sample) {
    const TreePss now = tree_pss(pid);
    ui.push_back(static_cast<double>(now.ui_kib));
    web.push_back(static_cast<double>(now.web_kib));
    network.push_back(static_cast<double>(now.network_kib));
    total.push_back(static_cast<double>(now.total_kib));
    std::this_thread::sleep_for(500ms);
  }
  const auto kib = [](const std::vector<double>& v) { return static_cast<long>(median(v)); };
  return {{kib(ui), kib(web), kib(network), kib(total)}, true};
}

}  // namespace

// Memory on a real page: bench/real_page's build (scripts/bench.sh makes it
// into ZORVA_REAL_PAGE_DIR), a CodeMirror editor over 3,000 lines with a
// module worker and a service worker that caches the page's files, served
// alike to both windows. Each run waits until the page says all of that is
// up, clicks into the editor and types a line (so whatever a window loads
// for a user about to type is in), waits for the page to see it, lets the
// window settle for 5 s and takes PSS seven times half a second apart: the caret
// blinks, and each frame moves megabytes of the UI process's heap, so one
// sample is some MiB either way. Five runs, alternating which window goes
// first; each figure is the median of the runs' medians, and each run's
// ratio is printed too. Once as a code editor (CodeMirror as it ships, no
// spell checking) and once as a prose editor that checks spelling.
void real_page_memory(TestServer& server) {
  const std::filesystem::path built = ZORVA_REAL_PAGE_DIR;
  if (!std::filesystem::exists(built / "index.html"))
    return std::printf("real page: not built (%s; scripts/bench.sh builds it)\n", built.c_str()), void();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(built))
    if (entry.is_regular_file())
      server.set_file("/" + entry.path().lexically_relative(built).string(), read_file_text(entry.path()));
  const std::string index = read_file_text(built / "index.html");
  for (const bool prose : {false, true}) {
    std::string page = index;
    if (prose) page.replace(page.find("<body>"), 6, "<body data-prose>");
    server.set_file("/", page);
    constexpr int kRuns = 5;
    std::vector<RealPageRun> ours, theirs;
    for (int run = 0; run < kRuns; ++run) {
      const bool ours_first = run % 2 == 0;
      for (const bool mine : {ours_first, !ours_first}) {
        server.clear_reports();
        if (mine) {
          AppProcess app(ZORVA_PRODUCT_BINARY);
          ours.push_back(typed_and_settled(server, app.pid(), "the app"));
        } else {
          const pid_t floor = spawn_floor(server.url());
          theirs.push_back(typed_and_settled(server, floor, "the minimal window"));
          stop_group(floor);
        }
        if (!(mine ? ours : theirs).back().ok) return;
      }
    }
    const auto mib = [](const std::vector<RealPageRun>& runs, long TreePss::*field) {
      std::vector<double> values;
      for (const auto& run : runs) values.push_back(static_cast<double>(run.pss.*field) / 1024.0);
      return median(values);
    };
    std::string ratios;
    for (int run = 0; run < kRuns; ++run) {
      char one[16];
      std::snprintf(one, sizeof one, " %.2f", double(ours[run].pss.total_kib) / double(theirs[run].pss.total_kib));
      ratios += one;
    }
    const char* what = prose ? "prose editor, spelling checked" : "code editor";
    const double all = mib(ours, &TreePss::total_kib), floor_all = mib(theirs, &TreePss::total_kib);
    const double ui = mib(ours, &TreePss::ui_kib), floor_ui = mib(theirs, &TreePss::ui_kib);
    const double web = mib(ours, &TreePss::web_kib), floor_web = mib(theirs, &TreePss::web_kib);
    std::printf(
        "memory, real page (%s), typed in and idle (PSS, median of %d runs): all processes ours %.1f MiB, minimal "
        "window %.1f MiB, ratio %.2f (each run:%s); UI process ours %.1f MiB, minimal window %.1f MiB, ratio %.2f; "
        "web processes ours %.1f MiB, minimal window %.1f MiB, ratio %.2f; network process ours %.1f MiB, minimal "
        "window %.1f MiB\n",
        what, kRuns, all, floor_all, all / floor_all, ratios.c_str(), ui, floor_ui, ui / floor_ui, web, floor_web,
        web / floor_web, mib(ours, &TreePss::network_kib), mib(theirs, &TreePss::network_kib));
  }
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
    const pid_t floor = spawn_floor(server.url(), {"--echo"});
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
      "the raw echo through a hop between script worlds (page world -> event -> script world -> message -> "
      "event back: the way small calls went before the web-process module), in the minimal window: %.0f "
      "calls/s, %.2f of the raw echo; ours is %.2f of that\n",
      hop, hop / raw, echo / hop);
  std::printf("small calls, 3000 at once: bench_echo %.0f calls/s; the engine's raw echo %.0f calls/s; ratio %.2f\n",
              concurrent, raw_concurrent, concurrent / raw_concurrent);
}

// read_file and write_file of 10 MB in the app's page, against the same
// bytes fetched in that page and uploaded to bench_sink (the transport
// alone), and against the durable floor in the minimal window: the bytes
// posted raw to a scheme of its own, which saves them beside a file in the
// same folder as the app's save does (durable_save.h); the same save behind
// the loopback server is shown beside it. Three rounds, alternating, best
// of five in each; each ratio is of one round's figures.
void page_benchmarks(TestServer& server, const std::string& dir) {
  std::string ten_mb(10 * 1000 * 1000, '\0');
  for (std::size_t i = 0; i < ten_mb.size(); ++i) ten_mb[i] = static_cast<char>(i * 31);
  {
    std::ofstream out(dir + "/ten.bin", std::ios::binary);
    out << ten_mb;
  }
  server.set_file("/ten.bin", ten_mb);
  server.set_upload("/durable", [target = dir + "/floor.bin"](const std::vector<std::string_view>& pieces) {
    return save_durably(target, pieces);
  });
  const std::string common = R"(
    const time = async (body) => { const t0 = performance.now(); await body(); return performance.now() - t0; };
    const best = async (n, body) => { let b = Infinity; for (let i = 0; i < n; ++i) b = Math.min(b, await time(body)); return b; };
    const bytes = new Uint8Array(10000000).map((_, i) => (i * 31) & 255);
    const fetchMs = await best(5, async () => { const b = await (await fetch('/ten.bin')).arrayBuffer(); if (b.byteLength !== 10000000) throw 'size'; });
  )";
  const std::string ours = "const dir = '" + dir + "';\n" + common + R"(
    const workspace = await import('/api/workspace.js');
    // The Array floor: the same fetch, then the fastest known packed Array build.
    const arrayFloorMs = await best(5, async () => {
      const bytes = new Uint8Array(await (await fetch('/ten.bin')).arrayBuffer());
      const list = new Array(bytes.length).fill(0);
      for (let i = 0; i < bytes.length; ++i) list[i] = bytes[i];
      if (list.length !== 10000000) throw 'size';
    });
    const readMs = await best(5, async () => { const a = await zorva.invoke('read_file', { path: dir + '/ten.bin' }); if (a.length !== 10000000) throw 'size'; });
    const readBytesMs = await best(5, async () => { const a = await workspace.readFile(dir + '/ten.bin'); if (a.byteLength !== 10000000) throw 'size'; });
    const content = Array.from(bytes);
    const uploadMs = await best(5, () => zorva.invoke('bench_sink', bytes));
    const writeMs = await best(5, () => zorva.invoke('write_file', { path: dir + '/out.bin', content }));
    const writeBytesMs = await best(5, () => zorva.invoke('write_file', { path: dir + '/out.bin', content: bytes }));
    report({ fetchMs, arrayFloorMs, readMs, readBytesMs, uploadMs, writeMs, writeBytesMs });
  )";
  const std::string floor = common + R"(
    const durableMs = await best(5, async () => {
      if (!(await fetch('floor-sink://save/', { method: 'POST', body: bytes })).ok) throw 'not saved';
    });
    const durableServerMs = await best(5, async () => {
      if ((await fetch('/durable', { method: 'POST', body: bytes })).status !== 204) throw 'not saved';
    });
    report({ fetchMs, durableMs, durableServerMs });
  )";
  std::vector<double> read_fetch, read_bytes_fetch, array_floor, write_upload, write_durable, bytes_durable;
  for (int round = 0; round < 3; ++round) {
    server.set_page(ours);
    server.clear_reports();
    std::optional<std::string> mine;
    {
      AppProcess app;
      mine = server.next_report(300s);
    }
    server.set_page(floor);
    server.clear_reports();
    const pid_t minimal = spawn_floor(server.url(), {"--durable-sink", dir + "/floor.bin"});
    const auto theirs = server.next_report(300s);
    stop_group(minimal);
    if (!mine || !theirs || mine->find("uncaught") != std::string::npos ||
        theirs->find("uncaught") != std::string::npos)
      return std::printf("page benchmarks: no report (%s; %s)\n", mine.value_or("none").c_str(),
                         theirs.value_or("none").c_str()),
             void();
    const auto n = [&](const std::string& key) { return number_after(*mine, key); };
    const double durable = number_after(*theirs, "durableMs");
    std::printf(
        "round %d: read_file 10 MB to a page Array %.0f ms, fetch %.0f ms, fetch plus the fastest Array build %.0f ms; "
        "readFile to a Uint8Array %.0f ms; write_file 10 MB from a page Array %.0f ms, from a Uint8Array %.0f ms; "
        "bare upload %.0f ms; the durable floor in the minimal window %.0f ms (through the loopback server %.0f ms; "
        "its fetch %.0f ms)\n",
        round + 1, n("readMs"), n("fetchMs"), n("arrayFloorMs"), n("readBytesMs"), n("writeMs"), n("writeBytesMs"),
        n("uploadMs"), durable, number_after(*theirs, "durableServerMs"), number_after(*theirs, "fetchMs"));
    read_fetch.push_back(n("readMs") / n("fetchMs"));
    array_floor.push_back(n("readMs") / n("arrayFloorMs"));
    read_bytes_fetch.push_back(n("readBytesMs") / n("fetchMs"));
    write_upload.push_back(n("writeMs") / n("uploadMs"));
    write_durable.push_back(n("writeMs") / durable);
    bytes_durable.push_back(n("writeBytesMs") / durable);
  }
  std::printf(
      "read_file 10 MB to a page Array against fetch (median of 3 rounds): ratio %.2f; against fetch plus "
      "the fastest Array build: ratio %.2f\n",
      median(read_fetch), median(array_floor));
  std::printf("readFile 10 MB to a Uint8Array against fetch(url).arrayBuffer() (median of 3 rounds): ratio %.2f\n",
              median(read_bytes_fetch));
  std::printf(
      "write_file 10 MB from a page Array against the durable floor (median of 3 rounds): ratio %.2f; "
      "against the bare upload: ratio %.2f\n",
      median(write_durable), median(write_upload));
  std::printf("write_file 10 MB from a Uint8Array against the durable floor (median of 3 rounds): ratio %.2f\n",
              median(bytes_durable));
}

// The whole-file read into a page Array, the same way on both sides, over
// several starts of each: the same 10 MB file. The floor is a fetch of it
// from a ready loopback server into an Array in the minimal window, the
// fastest of 5 after 200 warm-up reads; ours is read_file through the page
// API, whose answer is the Array, timed in each start three ways: its very
// first read, the fastest of 5 after 200 reads, and the fastest of 5 right
// after 3,000 small calls at once (the garbage and queues they leave). Each
// start gives a ratio against the floor of the round it ran in (the first
// read against the floor's own first); the median
// and the worst over the starts say whether a slow start is left. The same
// floor is also timed inside the app's page, cold and warm, to show what the
// app's own page adds to the same script.
void whole_file_pair(TestServer& server, const std::string& dir) {
  std::string ten_mb(10 * 1000 * 1000, '\0');
  for (std::size_t i = 0; i < ten_mb.size(); ++i) ten_mb[i] = static_cast<char>(i * 31);
  {
    std::ofstream out(dir + "/ten.bin", std::ios::binary);
    out << ten_mb;
  }
  server.set_file("/ten.bin", ten_mb);
  const std::string common = "const path = '" + dir + "/ten.bin';\n" + R"(
    const time = async (body) => { const t0 = performance.now(); await body(); return performance.now() - t0; };
    const best = async (n, body) => { let b = Infinity; for (let i = 0; i < n; ++i) b = Math.min(b, await time(body)); return b; };
    const warmed = async (body) => { for (let i = 0; i < 200; ++i) await body(); return best(5, body); };
    const floor = async () => {
      const b = new Uint8Array(await (await fetch('/ten.bin')).arrayBuffer());
      const a = new Array(b.length).fill(0);
      for (let i = 0; i < b.length; ++i) a[i] = b[i];
      if (a.length !== 10000000) throw 'size';
    };
    const ours = async () => { const a = await zorva.invoke('read_file', { path }); if (a.length !== 10000000) throw 'size'; };
  )";
  constexpr int kStarts = 5;
  std::vector<double> first, after_reads, after_burst;
  for (int round = 0; round < kStarts; ++round) {
    server.set_page(common +
                    "const firstFloorMs = await time(floor); report({ firstFloorMs, floorMs: await warmed(floor) });");
    server.clear_reports();
    const pid_t minimal = spawn_floor(server.url(), {"--durable-sink", dir + "/floor.bin"});
    const auto theirs = server.next_report(600s);
    stop_group(minimal);
    server.set_page(common + R"(
      const firstMs = await time(ours);
      const coldFloorMs = await best(5, floor);
      const readMs = await warmed(ours);
      await Promise.all(Array.from({ length: 3000 }, () => zorva.invoke('bench_echo', { path: '/tmp' })));
      const burstMs = await best(5, ours);
      report({ firstMs, coldFloorMs, readMs, burstMs, warmFloorMs: await warmed(floor) });
    )");
    server.clear_reports();
    std::optional<std::string> mine;
    ::setenv("ZORVA_BENCH_CHOSEN", dir.c_str(), 1);
    {
      AppProcess app;
      mine = server.next_report(600s);
    }
    ::unsetenv("ZORVA_BENCH_CHOSEN");
    if (!theirs || !mine) return std::puts("whole-file pair: no report"), void();
    const double floor_ms = number_after(*theirs, "floorMs"), read_ms = number_after(*mine, "readMs");
    first.push_back(number_after(*mine, "firstMs") / number_after(*theirs, "firstFloorMs"));
    after_reads.push_back(read_ms / floor_ms);
    after_burst.push_back(number_after(*mine, "burstMs") / floor_ms);
    std::printf(
        "whole-file read into an Array, start %d: ours %.0f ms after 200 reads (first %.0f, after 3,000 calls %.0f), "
        "the floor in the minimal window %.0f ms, ratio %.2f; the same floor in the app's page %.0f ms warm, %.0f ms "
        "cold\n",
        round + 1, read_ms, number_after(*mine, "firstMs"), number_after(*mine, "burstMs"), floor_ms,
        read_ms / floor_ms, number_after(*mine, "warmFloorMs"), number_after(*mine, "coldFloorMs"));
  }
  const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
  std::printf(
      "whole-file read into an Array over %d starts, against each round's floor: after 200 reads median %.2f, worst "
      "%.2f; right after 3,000 calls median %.2f, worst %.2f; the first read against the floor's first median %.2f, "
      "worst %.2f\n",
      kStarts, median(after_reads), worst(after_reads), median(after_burst), worst(after_burst), median(first),
      worst(first));
}

// The web-process call path alone in the minimal window (call_extension.cpp,
// which carries bytes too) against the engine's raw echo and the app's own
// calls, in one run: small calls one at a time and 3,000 at once, 10 MB of
// bytes up and down. Rounds alternate the three windows; each figure is the
// best of its rounds.
void extension_call_path(TestServer& server, const std::string& dir) {
  std::string ten_mb(10 * 1000 * 1000, '\0');
  for (std::size_t i = 0; i < ten_mb.size(); ++i) ten_mb[i] = static_cast<char>(i * 31);
  {
    std::ofstream out(dir + "/ten.bin", std::ios::binary);
    out << ten_mb;
  }
  server.set_file("/ten.bin", ten_mb);
  const std::string today = "const path = '" + dir + "/ten.bin';\n" + R"(
    const time = async (body) => { const t0 = performance.now(); await body(); return performance.now() - t0; };
    const best = async (n, body) => { let b = Infinity; for (let i = 0; i < n; ++i) b = Math.min(b, await time(body)); return b; };
    const calls = 3000;
    const sequentialMs = await best(3, async () => { for (let i = 0; i < calls; ++i) await zorva.invoke('bench_echo', { path: '/tmp' }); });
    const concurrentMs = await best(3, () => Promise.all(Array.from({ length: calls }, () => zorva.invoke('bench_echo', { path: '/tmp' }))));
    const up = new Uint8Array(10000000).map((_, i) => (i * 31) & 255);
    const upMs = await best(5, () => zorva.invoke('bench_sink', up));
    const downMs = await best(5, async () => { const b = await zorva.invoke('plugin:fs|read_file', { path }); if (b.byteLength !== 10000000) throw 'size'; });
    report({ perSec: calls / sequentialMs * 1000, concurrentPerSec: calls / concurrentMs * 1000, upMs, downMs });
  )";
  double raw = 0, raw_concurrent = 0, ext = 0, ext_concurrent = 0, ours = 0, ours_concurrent = 0;
  double ext_up = 1e9, ext_down = 1e9, fetch_down = 1e9, ours_up = 1e9, ours_down = 1e9;
  for (int round = 0; round < 3; ++round) {
    server.set_file("/", "<!doctype html><title>floor</title><p>floor");
    server.clear_reports();
    pid_t floor = spawn_floor(server.url(), {"--echo"});
    const auto echoed = server.next_report(120s);
    server.next_report(120s);  // the hop's figure, which small_calls reports
    stop_group(floor);
    server.clear_reports();
    floor = spawn_floor(server.url(), {"--extension", ZORVA_CALL_EXTENSION_DIR});
    const auto extended = server.next_report(300s);
    stop_group(floor);
    server.set_page(today);
    server.clear_reports();
    std::optional<std::string> current;
    ::setenv("ZORVA_BENCH_CHOSEN", dir.c_str(), 1);
    {
      AppProcess app;
      current = server.next_report(300s);
    }
    ::unsetenv("ZORVA_BENCH_CHOSEN");
    if (!echoed || !extended || !current) return std::puts("extension call path: no report"), void();
    raw = std::max(raw, number_after(*echoed, "rawPerSec"));
    raw_concurrent = std::max(raw_concurrent, number_after(*echoed, "rawConcurrentPerSec"));
    ext = std::max(ext, number_after(*extended, "extPerSec"));
    ext_concurrent = std::max(ext_concurrent, number_after(*extended, "extConcurrentPerSec"));
    ext_up = std::min(ext_up, number_after(*extended, "upMs"));
    ext_down = std::min(ext_down, number_after(*extended, "downMs"));
    fetch_down = std::min(fetch_down, number_after(*extended, "fetchMs"));
    ours = std::max(ours, number_after(*current, "perSec"));
    ours_concurrent = std::max(ours_concurrent, number_after(*current, "concurrentPerSec"));
    ours_up = std::min(ours_up, number_after(*current, "upMs"));
    ours_down = std::min(ours_down, number_after(*current, "downMs"));
  }
  std::printf(
      "small calls, one at a time: raw echo %.0f/s; extension %.0f/s (%.2f of raw); today %.0f/s (%.2f of raw)\n", raw,
      ext, ext / raw, ours, ours / raw);
  std::printf("3000 at once: raw echo %.0f/s; extension %.0f/s (%.2f of raw); today %.0f/s (%.2f of raw)\n",
              raw_concurrent, ext_concurrent, ext_concurrent / raw_concurrent, ours_concurrent,
              ours_concurrent / raw_concurrent);
  std::printf("10 MB up: extension %.0f ms; today (raw body over the scheme) %.0f ms; ratio %.2f\n", ext_up, ours_up,
              ext_up / ours_up);
  std::printf(
      "10 MB down as an ArrayBuffer: extension %.0f ms; fetch from a ready server %.0f ms (%.2f); today "
      "(plugin:fs|read_file) %.0f ms (%.2f)\n",
      ext_down, fetch_down, ext_down / fetch_down, ours_down, ours_down / fetch_down);
}

// What a foreign frame's flood costs the app: the UI process's peak growth
// (VmHWM, reset just before) and the app page's slowest small call while a
// foreign frame sends a call with a 200 MB name and ten 100 MB posts to the
// call scheme, against the slowest call of an equally long quiet spell.
void foreign_flood(TestServer& server) {
  std::string foreign = server.url();
  foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
  server.set_file("/go", "");
  server.set_file("/flood.html", R"(<!doctype html><script type="module">
    while ((await (await fetch('/go', { cache: 'no-store' })).text()) !== 'go') await new Promise((r) => setTimeout(r, 50));
    const ipc = window[Symbol.for('zorva.ipc')];
    const name = ipc ? ipc.invoke('A'.repeat(200 * 1024 * 1024)).then(() => 'ran', (e) => String(e).slice(0, 60)) : 'none';
    const body = 'B'.repeat(100 * 1024 * 1024);
    const posts = Array.from({ length: 10 }, () => fetch('zorva://localhost/read_dir', { method: 'POST', body })
        .then((r) => r.status, (e) => String(e)));
    const results = { name: await name, posts: await Promise.all(posts) };
    fetch(')" + server.url() + R"(report', { method: 'POST', mode: 'no-cors', body: JSON.stringify(results) });
  </script>)");
  server.set_page(R"(
    const frame = Object.assign(document.createElement('iframe'), { src: ')" +
                  foreign + R"(flood.html' });
    document.body.append(frame);
    const slowest = async (ms) => {
      let most = 0;
      for (const end = performance.now() + ms; performance.now() < end;) {
        const t0 = performance.now();
        await zorva.invoke('bench_echo', { path: '/tmp' });
        most = Math.max(most, performance.now() - t0);
        await new Promise((r) => setTimeout(r, 10));
      }
      return most;
    };
    await slowest(500);  // warm
    const quietMs = await slowest(6000);
    await report({ quietMs });
    const floodMs = await slowest(20000);
    report({ floodMs });
  )");
  server.clear_reports();
  AppProcess app;
  const auto quiet = server.next_report(120s);
  if (!quiet) return std::puts("foreign flood: no report"), void();
  {
    std::ofstream reset("/proc/" + std::to_string(app.pid()) + "/clear_refs");
    reset << "5";  // the peak resident size starts again from now
  }
  const long before = status_kib(app.pid(), "VmRSS");
  server.set_file("/go", "go");
  std::optional<std::string> flood, frame;
  for (int i = 0; i < 2; ++i) {
    auto next = server.next_report(300s);
    if (!next) break;
    (next->find("floodMs") != std::string::npos ? flood : frame) = next;
  }
  const long peak = status_kib(app.pid(), "VmHWM");
  server.set_file("/go", "");
  if (!flood || !frame) return std::puts("foreign flood: no report"), void();
  std::printf(
      "foreign flood (a 200 MB name and ten 100 MB posts from a foreign frame): UI process peak growth %.1f MiB; "
      "the app page's slowest call %.0f ms against %.0f ms quiet (ratio %.2f); the frame saw %s\n",
      (peak - before) / 1024.0, number_after(*flood, "floodMs"), number_after(*quiet, "quietMs"),
      number_after(*flood, "floodMs") / number_after(*quiet, "quietMs"), frame->c_str());
}

}  // namespace zorva::bench

int main(int argc, char** argv) {
  using namespace zorva::bench;
  using zorva::test::temp_base;
  // The address the shipped development build opens. Another bench on this
  // machine may hold it: wait for it rather than stand in its way.
  std::optional<TestServer> listening;
  for (int tries = 0; !listening; ++tries) {
    try {
      listening.emplace(3000);
    } catch (const std::exception& error) {
      if (tries == 0) std::printf("waiting for 127.0.0.1:3000 (%s)\n", error.what());
      if (tries == 600) return 1;  // ten minutes
      std::this_thread::sleep_for(1s);
    }
  }
  TestServer& server = *listening;
  std::string dir = temp_base() + "/zorva-window-bench-XXXXXX";
  if (!::mkdtemp(dir.data())) return 1;
  const std::string only = argc > 1 ? argv[1] : "";
  if (only.empty() || only == "startup") startup_and_memory(server);
  if (only == "real") real_page_memory(server);
  if (only.empty() || only == "restored") startup_restored(server, dir);
  if (only.empty() || only == "calls") small_calls(server);
  if (only.empty() || only == "page") page_benchmarks(server, dir);
  if (only.empty() || only == "bytes") whole_file_pair(server, dir);
  if (only.empty() || only == "extension") extension_call_path(server, dir);
  if (only.empty() || only == "events") page_event_latency(server, dir);
  if (only.empty() || only == "delivery") event_delivery(server);
  if (only.empty() || only == "access") access_check_cost(server, dir);
  if (only.empty() || only == "fs") file_service(server, dir);
  if (only.empty() || only == "flow") demo_flow(server, dir);
  if (only.empty() || only == "flood") foreign_flood(server);
  std::filesystem::remove_all(dir);
  remove_floor_homes();
}
