// The service benchmarks in the real window (window_bench.h): the
// file-system service, its access checks and its events against the same
// work without them, and the demo's flow against fetch.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "calls/json_writer.h"
#include "shell/core/event_hub.h"
#include "window/app_process.h"
#include "window_bench.h"

namespace zorva::bench {

using namespace std::chrono_literals;
using test::AppProcess;
using test::TestServer;

// From a file's creation returning to the page's report of the event
// arriving at the benchmark: an upper bound, as it includes the report's own
// trip back over loopback.
void page_event_latency(TestServer& server, const std::string& dir) {
  // The folder has to exist before the page asks for a watch on it and before its path is resolved
  // below, since canonical throws on a missing path.
  const std::string watched = dir + "/watched";
  std::filesystem::create_directories(watched);
  // The page listens before it starts the watch and reports 'ready' only once both calls have
  // returned, so the first file made below cannot slip past the listener. Other kinds of change to
  // the same file are filtered out, which leaves one report per file.
  server.set_page("const dir = '" + watched + "';\n" + R"(
    await zorva.listen('fs-change', (e) => { if (e.payload.kind === 'Create(File)') report(e.payload.paths[0]); });
    await zorva.invoke('watch_directory', { path: dir });
    report('ready');
  )");
  // Reports left over from an earlier benchmark would be taken for this page's answers, so they go
  // before the app starts.
  server.clear_reports();
  AppProcess app;
  // Takes the 'ready' report off the queue, so that the loop sees only paths. The comma with
  // void() lets a function without a result print and return in one statement.
  if (!server.next_report(30s)) return std::puts("event latency: page not ready"), void();
  // The events are expected to name files by their resolved path. If `dir` runs through a symlink,
  // comparing with the unresolved path would fail on the first file.
  const std::string real = std::filesystem::canonical(watched).string();
  std::vector<double> latencies;
  // One file at a time: the next is made only after the last one's report is in, so each figure is
  // for a lone event and not for a queue. The names must be new to the folder, because opening an
  // existing file with O_CREAT creates nothing and the wait would run out.
  for (int i = 0; i < 10000; ++i) {
    const std::string path = real + "/f" + std::to_string(i);
    ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
    // The clock starts once open and close have returned, which keeps the cost of making the file
    // out of the latency.
    const auto written = Clock::now();
    const auto got = server.next_report(5s);
    if (!got) return std::puts("event latency: an event never arrived"), void();
    // Reports arrive as JSON text, so a path comes wrapped in double quotes. Any other text, such
    // as a repeated event for the previous file, ends the run, as each later report would then be
    // matched with the wrong file.
    if (*got != "\"" + path + "\"") return std::printf("event latency: unexpected %s\n", got->c_str()), void();
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - written).count());
  }
  // Percentiles are read by index from the sorted list. With all 10,000 samples p50 is element
  // 5,000 and p99 element 9,900; the list is never short or empty here, because every failure
  // above returns.
  std::sort(latencies.begin(), latencies.end());
  std::printf("event latency to the page and back over %zu changes: p50 %.2f ms, p99 %.2f ms\n", latencies.size(),
              latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100]);
}

// The access check and the file-scope check on a granted service command,
// against the same command with both bypassed, interleaved in one page.
void access_check_cost(TestServer& server, const std::string& dir) {
  // A thousand rounds of ten calls make 10,000 calls per command, hence the constant in the rates:
  // 5,000 ms spent gives 10,000 / 5,000 * 1,000 = 2,000 calls/s. Even rounds start with the
  // unchecked command, odd ones with the checked. The last command returns the cost of the checks
  // in nanoseconds as timed in the app, without a round trip in it.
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
  // Both become microseconds: nanoseconds over 1,000, and a million over the calls per second. At
  // 2,000 unchecked calls/s a round trip is 500 us, so checks of 5 us would print as 1.00 %.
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
  // A newline at every 64th byte, from offset 0, gives 156,250 of them: an empty first line, then
  // lines of 63 characters. The page reads 10,000 lines, so the reader does not reach the end of
  // the file while it is timed.
  std::string ten_mb(10 * 1000 * 1000, 'x');
  for (std::size_t i = 0; i < ten_mb.size(); i += 64) ten_mb[i] = '\n';
  {
    // The inner block closes the stream, so all bytes are handed to the system before the app
    // opens the file.
    std::ofstream out(dir + "/ten.txt", std::ios::binary);
    out << ten_mb;
  }
  server.set_file("/ten.txt", ten_mb);
  for (const auto& [name, size] : {std::pair{"one.bin", 1000 * 1000}, std::pair{"hundred.bin", 100 * 1000 * 1000}}) {
    std::string bytes(static_cast<std::size_t>(size), 'y');
    // The temporary stream is closed at the end of this statement. The write must come before the
    // next line, which moves the bytes away to the server.
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    server.set_file(std::string("/") + name, std::move(bytes));
  }
  // 100 folders of 1,000 empty files make the 100,000 that the page deletes. Each descriptor is
  // closed as soon as its file exists, otherwise the process would run into its limit on open
  // files.
  const std::string tree = dir + "/tree";
  for (int folder = 0; folder < 100; ++folder) {
    const std::string sub = tree + "/d" + std::to_string(folder);
    std::filesystem::create_directories(sub);
    for (int file = 0; file < 1000; ++file) ::close(::creat((sub + "/f" + std::to_string(file)).c_str(), 0644));
  }
  ::setenv("ZORVA_BENCH_CHOSEN", dir.c_str(), 1);
  // The steps run one after another, so none competes with the next. A wrong length throws, which
  // ends the script before its report and shows up below as a missing report after the full wait.
  // Lines and small calls go in 20 rounds of 500 each. The frame callback keeps asking for the
  // next frame until the deletion has returned, and each gap is the time since the previous
  // callback.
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
  // The environment variable has to be set before the app starts. It is removed once the wait is
  // over, ahead of the check for a missing report, so an early return does not leave it set for
  // later benchmarks.
  AppProcess app;
  const auto got = server.next_report(300s);
  ::unsetenv("ZORVA_BENCH_CHOSEN");
  if (!got) return std::puts("file service: no report"), void();
  const std::string& r = *got;
  const auto n = [&](const char* key) { return number_after(r, key); };
  // Here and for the write the ratio is time over time, so above 1 means the service is slower: 30
  // ms against 20 ms prints 1.50.
  std::printf("plugin:fs|read_file 10 MB to a Uint8Array %.0f ms, fetch to an ArrayBuffer %.0f ms, ratio %.2f\n",
              n("readMs"), n("fetchMs"), n("readMs") / n("fetchMs"));
  std::printf(
      "plugin:fs|read_file 1 MB %.1f ms, fetch %.1f ms, ratio %.2f; 100 MB %.0f ms, fetch %.0f ms, ratio %.2f\n",
      n("oneRead"), n("oneFetch"), n("oneRead") / n("oneFetch"), n("hundredRead"), n("hundredFetch"),
      n("hundredRead") / n("hundredFetch"));
  std::printf("plugin:fs|write_file 10 MB raw body %.0f ms, raw upload %.0f ms, ratio %.2f\n", n("writeMs"),
              n("uploadMs"), n("writeMs") / n("uploadMs"));
  // These are rates, so the ratio reads the other way round: above 1 means that lines come faster
  // than small calls.
  std::printf("line reader %.0f lines/s, small calls %.0f calls/s, ratio %.2f\n", n("linesPerSec"), n("callsPerSec"),
              n("linesPerSec") / n("callsPerSec"));
  // The page takes p99 at index floor(frames * 0.99). With 100 frames or fewer that is the last
  // gap, so p99 and max are then the same number; 50 frames give index 49.
  std::printf("frames while deleting 100,000 files (%.0f ms): %.0f frames, gap p99 %.1f ms, max %.1f ms\n",
              n("deleteMs"), n("frames"), n("p99"), n("maxGap"));
}

// fs-change events into a page listener: 100,000 from a thread, as a watcher
// emits them, against the same events handed over in one evaluated script
// (the engine's coalesced floor); then the same burst into a page that is
// busy for two seconds, with the UI process's memory before and after.
void event_delivery(TestServer& server) {
  // Each run resets the counter and sets up its promise before the command is sent, as events may
  // arrive before the call returns. An event of kind 'Other' counts as an overflow and ends the
  // run at once, because the full count might then never be reached. The best of three rounds is
  // kept for each way, while allArrived speaks only for the last run.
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
  // Both figures are events per second, so a ratio below 1 means that the single script is faster.
  // The flag is a JSON boolean and not a number, so it is looked up as text.
  std::printf(
      "fs-change into a page listener: %.0f events/s; one evaluated script of the same events %.0f events/s; "
      "ratio %.2f (all arrived: %s)\n",
      number_after(*rates, "oursPerSec"), number_after(*rates, "floorPerSec"),
      number_after(*rates, "oursPerSec") / number_after(*rates, "floorPerSec"),
      rates->find("\"allArrived\":true") != std::string::npos ? "yes" : "no");
  // The page sends this marker after a pause of 200 ms and just before it asks for the second
  // burst, so the memory reading that follows belongs to that round and not to the rate runs.
  if (!server.next_report(30s)) return std::puts("event delivery: no busy round"), void();
  const long before = status_kib(app.pid(), "VmRSS");
  long peak = before;
  std::optional<std::string> busy;
  // Waiting for the report doubles as the sampling interval: each 50 ms wait that brings nothing
  // is followed by one memory reading, up to 600 times or about 30 s. A reading of -1 cannot lower
  // the peak, since only the larger value is kept.
  for (int i = 0; i < 600 && !(busy = server.next_report(50ms)); ++i)
    peak = std::max(peak, status_kib(app.pid(), "VmRSS"));
  if (!busy) return std::puts("event delivery: the busy page never reported"), void();
  // KiB over 1,024 gives MiB, so 204,800 KiB prints as 200.0. The queue's bound is in bytes, and
  // shifting it right by 20 bits turns it into whole MiB.
  std::printf(
      "100,000 changes into a page busy for 2 s: UI process RSS %.1f MiB before, peak %.1f MiB (+%.1f MiB; the "
      "queue's bound is %zu MiB); page got %s\n",
      before / 1024.0, peak / 1024.0, (peak - before) / 1024.0, zorva::shell::core::EventHub::kMaxQueuedBytes >> 20,
      busy->c_str());
}

// The demo's flow as a person makes it, on a folder they opened: list a
// folder of 10,000 files (its entries and each file's size, as the demo lists
// an opened folder), open a 1 MB file, save it, see the change (the listing
// again once the change event has come). In the app through the file-system
// service and a watch; in the minimal window the same steps over fetch
// against a loopback server that has every answer ready (the floor: no disk,
// no checks, no watch). Best of five each.
void demo_flow(TestServer& server, const std::string& dir) {
  // The files and the JSON listing are built side by side and must agree: one byte per file
  // matches "size":1, and the 10,000 entries plus one.bin make the 10,001 that the page checks for
  // in both windows.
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
  // Steps of 7 cut to one byte run through all 256 values before they repeat (0, 7, 14 and so on;
  // 37 * 7 = 259 becomes 3), so the file is binary data and not text.
  for (std::size_t i = 0; i < one_mb.size(); ++i) one_mb[i] = static_cast<char>(i * 7);
  std::ofstream(folder + "/one.bin", std::ios::binary) << one_mb;
  // The leading comma relies on the loop having written at least one entry, and the bracket closes
  // the array.
  listing +=
      R"(,{"name":"one.bin","path":")" + folder + R"(/one.bin","is_dir":false,"size":1000000,"extension":"bin"}])";
  server.set_file("/flow/list.json", listing);
  server.set_file("/flow/one.bin", one_mb);
  // Both windows load this same page, which picks its branch by the desktop flag. In the app, the
  // wait for the change is armed before the save, since the event may come before the write
  // returns, and disarmed afterwards so that later events are ignored. Each step keeps its own
  // minimum over five flows, so the steps need not add up to the flow's time. They are copied and
  // cleared before the flow with a stat per file fills them again.
  server.set_page("const folder = '" + folder + "';\n" + R"(
    const time = async (body) => { const t0 = performance.now(); await body(); return performance.now() - t0; };
    const best = async (n, body) => { let b = Infinity; for (let i = 0; i < n; ++i) b = Math.min(b, await time(body)); return b; };
    const check = (list, bytes) => { if (list.length !== 10001 || bytes.length !== 1000000) throw 'size'; };
    if (window.__ZORVA_DESKTOP__) {
      const fs = await import('/api/fs.js');
      // As the demo lists a folder the user opened: one call with the entries'
      // metadata; and as it did before, a stat for each file.
      const listed = async () => (await fs.readDir(folder, { metadata: true }))
        .map((entry) => ({ name: entry.name, size: entry.isFile && entry.metadata ? entry.metadata.size : 0 }));
      const statted = async () => Promise.all((await fs.readDir(folder)).map(async (entry) => {
        const info = entry.isFile ? await fs.stat(folder + '/' + entry.name) : null;
        return { name: entry.name, size: info ? info.size : 0 };
      }));
      let changed = null;
      const { watchDirectory } = await import('/api/workspace.js');
      await watchDirectory(folder, (change) => { if (changed && change.paths.some((p) => p.endsWith('/one.bin'))) changed(); });
      const steps = {};
      const step = async (name, body) => { const t0 = performance.now(); const v = await body(); steps[name] = Math.min(steps[name] ?? Infinity, performance.now() - t0); return v; };
      const flow = (list) => best(5, async () => {
        const entries = await step('list', list);
        const bytes = await step('open', () => fs.readFile(folder + '/one.bin'));
        const seen = new Promise((resolve) => { changed = resolve; });
        await step('save', () => fs.writeFile(folder + '/one.bin', bytes));
        await step('change', () => seen);
        changed = null;
        check(await step('relist', list), new Uint8Array(bytes));
        check(entries, new Uint8Array(bytes));
      });
      const flowMs = await flow(listed);
      const listedSteps = { ...steps };
      for (const name in steps) delete steps[name];
      const flowStatsMs = await flow(statted);
      const readDirMs = await best(5, () => fs.readDir(folder));
      const statsMs = await best(5, () => Promise.all(Array.from({ length: 10000 }, (_, i) => fs.stat(folder + '/f' + i + '.txt'))));
      const metadataMs = await best(5, () => fs.readDir(folder, { metadata: true }));
      report({ flowMs, flowStatsMs, steps: listedSteps, statSteps: steps, readDirMs, metadataMs, statsMs });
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
  // Declared outside the block so that the report outlives the app, whose scope ends before the
  // minimal window starts.
  std::optional<std::string> ours;
  {
    AppProcess app;
    ours = server.next_report(300s);
  }
  ::unsetenv("ZORVA_BENCH_CHOSEN");
  // Clears again between the two windows, so a late report from the app cannot pass for the
  // floor's.
  server.clear_reports();
  const pid_t floor = spawn_floor(server.url());
  const auto theirs = server.next_report(300s);
  // Stopped before the reports are checked, so the minimal window does not stay behind when one is
  // missing.
  stop_group(floor);
  if (!ours || !theirs) return std::puts("demo flow: no report"), void();
  std::printf(
      "the demo's flow on an opened folder (list 10,000 files with their sizes, open 1 MB, save it, see the change, "
      "list again): ours %.0f ms, the same steps over fetch against a ready loopback server in the minimal window "
      "%.0f ms, ratio %.2f (raw reports: %s %s)\n",
      number_after(*ours, "flowMs"), number_after(*theirs, "floorMs"),
      number_after(*ours, "flowMs") / number_after(*theirs, "floorMs"), ours->c_str(), theirs->c_str());
  // The same floor serves both listings: 240 ms for this flow against a floor of 80 ms prints
  // 3.00.
  std::printf("  listing with a stat for each file instead, as before: %.0f ms, ratio %.2f\n",
              number_after(*ours, "flowStatsMs"),
              number_after(*ours, "flowStatsMs") / number_after(*theirs, "floorMs"));
}

}  // namespace zorva::bench
