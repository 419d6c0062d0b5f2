// Soak: floods a page can send, one after another against the real app, and
// what each does to the UI process. Per flood: resident memory, open
// descriptors and threads before it, at its peak and after the page has
// reloaded, and the longest time the main thread could not answer (the
// largest frame gap). Goals: peak within +300 MB of the idle figure before
// the flood, back within +5 % after the reload, descriptors and threads
// flat, no gap over 100 ms.

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "main_thread_probe.h"
#include "support/temp_dir.h"
#include "window/app_process.h"
#include "window/chooser_keys.h"
#include "window/test_server.h"
#include "window/tray_host.h"

using namespace zorva::test;
using namespace std::chrono_literals;

namespace {

// One reading of a process taken from /proc. A figure stays 0 when its source cannot be read, for
// instance once the process has gone. The memory figure is signed, so a reading below the starting
// one gives a negative difference.
struct Usage {
  std::size_t fds = 0, threads = 0;
  long rss_kib = 0;
};

Usage usage_of(pid_t pid) {
  Usage usage;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code ignored;
  // Opened with an error code, a missing or unreadable folder gives the end iterator at once, so
  // the count stays 0 instead of the open throwing.
  for (auto it = std::filesystem::directory_iterator(proc + "/fd", ignored);
       it != std::filesystem::directory_iterator(); ++it)
    ++usage.fds;
  // Linux keeps one entry per thread under task, so counting entries counts threads.
  for (auto it = std::filesystem::directory_iterator(proc + "/task", ignored);
       it != std::filesystem::directory_iterator(); ++it)
    ++usage.threads;
  std::ifstream status(proc + "/status");
  // The line reads like "VmRSS:   204800 kB". Cutting the six characters of the label leaves "
  // 204800 kB", from which stol skips the blanks and stops at the unit, giving 204800.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) usage.rss_kib = std::stol(line.substr(6));
  return usage;
}

// The highest of each figure while it runs, sampled every 20 ms.
class PeakSampler {
 public:
  // Sampling begins in the constructor, so the object has to exist before the flood is sent for
  // the rise to be seen.
  explicit PeakSampler(pid_t pid)
      : thread_([this, pid] {
          while (!stop_) {
            const Usage now = usage_of(pid);
            // Each figure keeps its own maximum, so the result can join a descriptor count from
            // one moment with a memory figure from another.
            peak_.fds = std::max(peak_.fds, now.fds);
            peak_.threads = std::max(peak_.threads, now.threads);
            peak_.rss_kib = std::max(peak_.rss_kib, now.rss_kib);
            std::this_thread::sleep_for(20ms);
          }
        }) {}
  // Ends the sampling and hands over the maxima. The join comes before the read because peak_ has
  // no lock: until the thread has ended, it may still be writing there. Call it exactly once: a
  // second join would throw, and destroying the object with the thread unjoined would terminate
  // the bench.
  Usage stop() {
    stop_ = true;
    thread_.join();
    return peak_;
  }

 private:
  // Atomic because the bench's thread sets it while the sampling thread reads it. A stop takes
  // effect after the current sleep, so within about 20 ms.
  std::atomic<bool> stop_{false};
  Usage peak_;
  // Declared last on purpose: members are initialised in this order, and the thread uses stop_ and
  // peak_ as soon as it starts.
  std::thread thread_;
};

// An 8000 × 8000 image that compresses to a few hundred KB: 256 MB once decoded.
std::string huge_png() {
  // With alpha, each pixel takes four bytes: 8000 × 8000 × 4 = 256,000,000.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 8000, 8000);
  // One uniform value in every pixel is what lets the file shrink so far below its decoded size.
  gdk_pixbuf_fill(pixbuf, 0);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, "compression", "9", nullptr);
  // Copied by length, since PNG data contains zero bytes that would cut a C string short.
  std::string png(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return png;
}

// The page: runs the flood the bench names at /go, reports it, and reloads
// when told. `raw` is a call as a hostile page makes it, on the transport
// itself: an answer parked for fetching is never fetched.
constexpr const char* kPage = R"(
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const raw = (command, args) => new Promise((resolve) => {
  const id = 'raw' + Math.random();
  const answered = (e) => {
    if (!e.detail.startsWith(id + '\n')) return;
    window.removeEventListener('zorva:answer', answered);
    resolve(e.detail.slice(id.length + 1));
  };
  window.addEventListener('zorva:answer', answered);
  window.dispatchEvent(new CustomEvent('zorva:call', { detail: id + '\n' + command + '\n' + JSON.stringify(args), cancelable: true }));
});
// How many of `calls` (promises) were answered and how many refused, and the first refusal.
const tally = async (calls) => {
  const settled = await Promise.allSettled(calls);
  const refused = settled.filter((s) => s.status === 'rejected');
  return { answered: settled.length - refused.length, refused: refused.length, first: refused[0] && String(refused[0].reason) };
};
const item = async (text) => (await zorva.invoke('plugin:menu|new', { kind: 'MenuItem', options: { text } })).rid;
const floods = {
  async calls() {
    for (let i = 0; i < 100000; ++i) await zorva.invoke('get_file_url', { path: '/' });
    await Promise.all(Array.from({ length: 10000 }, () => zorva.invoke('get_file_url', { path: '/' })));
    return 'done';
  },
  async watches() {
    for (let i = 0; i < 1000; ++i) await zorva.invoke('watch_directory', { path: dir + '/w' + i });
    return 'done';
  },
  async changes() {
    let seen = 0;
    await zorva.listen('fs-change', (e) => { if (e.payload.kind === 'Create(File)') seen += 1; });
    await zorva.invoke('watch_directory', { path: dir + '/flood' });
    report('watching');
    for (let i = 0; i < 3000 && seen < 100000; ++i) await sleep(20);
    return { seen };
  },
  async parked() {
    let parked = 0;
    for (let i = 0; i < 30; ++i) parked += (await raw('plugin:fs|read_file', { path: dir + '/big50.bin' }))[0] === 'p';
    return { parked, refused: 30 - parked };
  },
  async events() {
    let delivered = 0;
    await zorva.listen('soak', () => { delivered += 1; });
    const payload = 'x'.repeat(1 << 20);
    const calls = Array.from({ length: 800 }, () => zorva.invoke('plugin:event|emit', { event: 'soak', payload }));
    const busy = Date.now() + 8000;
    while (Date.now() < busy) {}
    const outcome = await tally(calls);
    await sleep(2000);
    return { ...outcome, delivered };
  },
  async images() {
    const bytes = Array.from(new Uint8Array(await (await fetch('/huge.png')).arrayBuffer()));
    const calls = [];
    for (let i = 0; i < 9; ++i) calls.push(zorva.invoke('plugin:image|from_bytes', { bytes }));
    return tally(calls);
  },
  async trays() {
    const calls = [];
    for (let i = 0; i < 1600; ++i) calls.push(zorva.invoke('plugin:tray|new', { options: { id: 't' + i, tooltip: 'soak' } }));
    return tally(calls);
  },
  async menus() {
    const items = [];
    for (let i = 0; i < 3000; ++i) items.push(await item('Item ' + i));
    const huge = await tally([zorva.invoke('plugin:menu|new', { kind: 'Menu', options: { items } })]);
    const menu = (await zorva.invoke('plugin:menu|new', { kind: 'Menu', options: { items: items.slice(0, 250) } })).rid;
    await zorva.invoke('plugin:menu|popup', { rid: menu, at: { x: 50, y: 50 } });
    await sleep(1500);
    return { huge: huge.first, popup: 'shown' };
  },
  async popup25() {
    const items = [];
    for (let i = 0; i < 25; ++i) items.push(await item('Item ' + i));
    const menu = (await zorva.invoke('plugin:menu|new', { kind: 'Menu', options: { items } })).rid;
    await zorva.invoke('plugin:menu|popup', { rid: menu, at: { x: 50, y: 50 } });
    await sleep(1500);
    return 'shown';
  },
  async handles() {
    const calls = [];
    for (let i = 0; i < 22000; ++i) calls.push(zorva.invoke('plugin:fs|open', { path: dir + '/small.txt', options: { read: true } }));
    return tally(calls);
  },
  async dialogs() {
    const calls = [];
    for (let i = 0; i < 5000; ++i) calls.push(zorva.invoke('plugin:dialog|message', { message: 'flood ' + i, title: 'soak' }));
    await sleep(3000);
    let refused = 0;
    calls.forEach((c) => c.catch(() => { refused += 1; }));
    await sleep(100);
    return { refused };
  },
};
let done = Number(sessionStorage.getItem('done') || 0);
const next = async () => {
  for (;;) {
    const r = await fetch('/go', { cache: 'no-store' });
    if (r.ok) {
      const [n, name] = (await r.text()).split(' ');
      if (Number(n) > done) { done = Number(n); sessionStorage.setItem('done', n); return name; }
    }
    await sleep(50);
  }
};
if (!sessionStorage.getItem('scoped')) {
  await zorva.invoke('plugin:dialog|open', { options: { directory: true, recursive: true } });
  sessionStorage.setItem('scoped', '1');
}
report('ready');
for (;;) {
  const name = await next();
  if (name === 'reload') { location.reload(); return; }
  if (name === 'content') { location.href = 'zorva-app://localhost/big.html'; return; }
  report({ [name]: await floods[name]() });
}
)";

// Reads the packaged 300 MB file three times over the content address, then
// goes back to the bench's page.
std::string content_page(const std::string& server) {
  // The file is read part by part, so the script adds up lengths without holding the whole body.
  // 'big.bin' is relative and so resolves against the content address, while the report crosses to
  // the bench's server, hence no-cors. "report" is appended directly to the server's address,
  // which therefore has to end in a slash.
  return R"(<!doctype html><meta charset="utf-8"><script type="module">
let bytes = 0;
for (let i = 0; i < 3; ++i) {
  const reader = (await fetch('big.bin')).body.getReader();
  for (let part = await reader.read(); !part.done; part = await reader.read()) bytes += part.value.length;
}
await fetch(')" +
         server +
         R"(report', { method: 'POST', mode: 'no-cors', body: JSON.stringify({ content: { bytes } }) });
location.href = ')" +
         server +
         R"(';
</script>)";
}

// Writes whole 1 MiB blocks and cuts the last one to fit. For size 16 the single pass writes
// min(1048576, 16) = 16 bytes; for 50 << 20 there are fifty full blocks.
void write_file(const std::string& path, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  const std::string block(1 << 20, 'z');
  for (std::size_t written = 0; written < size; written += block.size())
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
}

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

}  // namespace

// With names, runs only those floods (and always the reload after each).
int main(int argc, char** argv) {
  // Without arguments this is empty, which the flood filter below takes as every flood.
  const std::vector<std::string> only(argv + 1, argv + argc);
  TrayHost tray_host(/*with_watcher=*/true);  // before the app: it joins this bus
  TestServer server;
  TempDir dir;
  // The watches flood asks for w0 to w999 by name, so the folders have to exist before the page
  // runs.
  for (int i = 0; i < 1000; ++i) make_dirs(dir / ("w" + std::to_string(i)));
  make_dirs(dir / "flood");
  make_dirs(dir / "pages");
  // Read thirty times by the parked flood, which leaves the answers unfetched: 1,500 MiB if all of
  // them were kept.
  write_file(dir / "big50.bin", 50u << 20);
  write_file(dir / "small.txt", 16);
  write_file(dir / "pages/big.bin", 300u << 20);
  { std::ofstream(dir / "pages/big.html") << content_page(server.url()); }
  server.set_file("/huge.png", huge_png());
  // The page's script uses dir without declaring it, so its definition is put in front. The path
  // goes into a single-quoted literal and must not contain a quote itself.
  server.set_page("const dir = '" + dir.path() + "';\n" + kPage);
  ::setenv("ZORVA_TEST_START_URL", server.url().c_str(), 1);
  ::setenv("ZORVA_TEST_CONTENT_FOLDER", (dir / "pages").c_str(), 1);
  // Started only after the files, the page and the two environment variables are in place, because
  // a child process takes its environment at the moment it starts.
  AppProcess app;
  // Answers the folder dialog the page opens before its first "ready". The page notes this in
  // sessionStorage, so reloads do not ask again.
  choose(dir.path() + "/");
  // Takes exactly one report, waiting up to ten minutes, and looks for the wanted text in it. A
  // report that does not match is used up as well, so calls have to follow the order in which the
  // page reports.
  const auto expect = [&](const std::string& wanted) -> std::optional<std::string> {
    const auto got = server.next_report(600s);
    if (!got || got->find(wanted) == std::string::npos) {
      std::printf("soak: expected %s, got %s\n", wanted.c_str(), got ? got->c_str() : "nothing");
      return std::nullopt;
    }
    return got;
  };
  if (!expect("\"ready\"")) return 1;
  zorva::bench::MainThreadProbe probe(app.window_id());
  std::this_thread::sleep_for(1s);

  // The page keeps the last number it acted on in sessionStorage and obeys only larger ones. After
  // "2 reload" the fresh page still finds that text at /go, but 2 is not above 2, so it waits for
  // "3 watches" instead of reloading for ever.
  int serial = 0;
  const auto go = [&](const std::string& name) { server.set_file("/go", std::to_string(++serial) + " " + name); };
  std::printf("%-9s %-44s %-20s %-14s %-12s %s\n", "flood", "RSS MiB: idle -> peak (+MB) -> after reload (%)",
              "fds: idle/peak/after", "threads", "largest gap", "what the page saw");
  // Runs one flood, then reloads the page; `during` runs beside it, `then` once it has reported.
  const auto flood = [&](const std::string& name, const std::function<void()>& during = nullptr,
                         const std::function<void()>& then = nullptr) {
    if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) return;
    // The idle figure is taken anew for each flood, so growth left behind by an earlier one counts
    // into this baseline and not into this flood's change.
    const Usage before = usage_of(app.pid());
    (void)probe.take_largest_gap();
    PeakSampler sampler(app.pid());
    go(name);
    // Runs on this thread, so the flood's own report is awaited only after it returns. It may take
    // an earlier report itself, as the changes flood does with "watching".
    if (during) during();
    // A missing outcome is printed as "nothing" and the run goes on; only a page that fails to
    // come back ends the bench.
    const auto outcome = expect("\"" + name + "\"");
    // The peak and the gap are both read before `then` and the reload, so that neither of those
    // counts towards the flood.
    const Usage peak = sampler.stop();
    const auto gap = probe.take_largest_gap();
    if (then) then();
    // The content page finds its own way back to the bench's address, which loads the script
    // afresh and reports "ready", so no reload is sent.
    if (name == "content") {
      if (!expect("\"ready\"")) std::exit(1);
    } else {
      go("reload");
      if (!expect("\"ready\"")) std::exit(1);
    }
    std::this_thread::sleep_for(1500ms);
    const Usage after = usage_of(app.pid());
    // The memory changes are worked out in KiB and the percentage is relative to this flood's idle
    // figure: 200 MiB before and 210 MiB after the reload prints +5.0 %.
    std::printf("%-9s %6.0f -> %6.0f (%+5.0f) -> %6.0f (%+5.1f %%)   %4zu/%4zu/%4zu   %3zu/%3zu/%3zu   %6lld ms   %s\n",
                name.c_str(), mib(before.rss_kib), mib(peak.rss_kib), mib(peak.rss_kib - before.rss_kib),
                mib(after.rss_kib), 100.0 * double(after.rss_kib - before.rss_kib) / double(before.rss_kib), before.fds,
                peak.fds, after.fds, before.threads, peak.threads, after.threads, static_cast<long long>(gap.count()),
                outcome ? outcome->c_str() : "nothing");
    // Puts each row out as soon as it is measured, even into a pipe or file, where output would
    // otherwise wait in the buffer.
    std::fflush(stdout);
  };
  flood("calls");
  flood("watches");
  // Files made before the watch exists would not be reported, so creation waits for the page's
  // "watching". The page then sleeps up to 3000 times 20 ms, at least a minute, for the 100,000
  // records and reports however many it saw.
  flood("changes", [&] {
    if (!expect("\"watching\"")) std::exit(1);
    for (int i = 0; i < 100000; ++i) {
      const std::string path = dir / ("flood/f" + std::to_string(i));
      ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
    }
  });
  flood("parked");
  flood("events");
  flood("images");
  flood("trays");
  // Escape goes out once the page has reported, so that the popup is gone before the reload.
  flood("menus", nullptr, [] { run_command("xdotool key Escape"); });
  flood("popup25", nullptr, [] { run_command("xdotool key Escape"); });
  flood("handles");
  flood("dialogs");
  flood("content");
  // Whatever the app still holds open in the bench's folders is a leak.
  std::this_thread::sleep_for(5s);
  int held = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(app.pid()) + "/fd", ignored)) {
    // Each entry is a symbolic link to what the descriptor refers to. Sockets and pipes give names
    // such as "socket:[123]", and a descriptor closed meanwhile gives an empty path; neither
    // begins with the bench's folder.
    const auto target = std::filesystem::read_symlink(entry.path(), ignored).string();
    // The comma keeps the print and the count together under the one condition.
    if (target.starts_with(dir.path())) std::printf("still open: %s\n", target.c_str()), ++held;
  }
  std::printf("files of the bench still open in the app 5 s after the last flood: %d\n", held);
}
