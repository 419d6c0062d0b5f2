// Soak: the UI process's open descriptors, threads and resident memory
// before and after heavy use from the page, printed side by side:
// 100,000 sequential and 10,000 concurrent calls, 1,000 watches started and
// their document reloaded, and a flood of 100,000 change events.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "window/app_process.h"
#include "window/test_server.h"

using namespace zorva::test;
using namespace std::chrono_literals;

namespace {

struct Usage {
  std::size_t fds = 0, threads = 0;
  long rss_kib = 0;
};

Usage usage_of(pid_t pid) {
  Usage usage;
  const std::string proc = "/proc/" + std::to_string(pid);
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(proc + "/fd")) ++usage.fds;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(proc + "/task")) ++usage.threads;
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) usage.rss_kib = std::stol(line.substr(6));
  return usage;
}

void print(const char* stage, const Usage& before, const Usage& now) {
  std::printf("%-36s fds %3zu -> %3zu   threads %2zu -> %2zu   RSS %6.1f -> %6.1f MiB (%+.1f %%)\n", stage, before.fds,
              now.fds, before.threads, now.threads, before.rss_kib / 1024.0, now.rss_kib / 1024.0,
              100.0 * double(now.rss_kib - before.rss_kib) / double(before.rss_kib));
}

}  // namespace

int main() {
  TestServer server(3000);  // the address the development build opens
  TempDir dir;
  for (int i = 0; i < 1000; ++i) make_dirs(dir / ("w" + std::to_string(i)));
  make_dirs(dir / "flood");
  server.set_page("const dir = " + std::string("'") + dir.path() + "';\n" + R"(
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    const go = async (name) => { while (!(await fetch('/' + name)).ok) await sleep(50); };
    if (!sessionStorage.getItem('reloaded')) {
      report('ready');
      await go('calls');
      for (let i = 0; i < 100000; ++i) await zorva.invoke('get_file_url', { path: '/' });
      await Promise.all(Array.from({ length: 10000 }, () => zorva.invoke('get_file_url', { path: '/' })));
      report('calls');
      await go('watches');
      for (let i = 0; i < 1000; ++i) await zorva.invoke('watch_directory', { path: dir + '/w' + i });
      report('watching');
      await go('reload');
      sessionStorage.setItem('reloaded', '1');
      location.reload();
      return;
    }
    let seen = 0;
    await zorva.listen('fs-change', (e) => { if (e.payload.kind === 'Create(File)') seen += 1; });
    await zorva.invoke('watch_directory', { path: dir + '/flood' });
    report('reloaded');
    for (let i = 0; i < 6000 && seen < 100000; ++i) await sleep(20);
    report({ seen });
  )");
  AppProcess app;
  const auto step = [&](const char* expected) {
    const auto got = server.next_report(600s);
    if (!got || *got != std::string("\"") + expected + "\"") {
      std::printf("soak: expected %s, got %s\n", expected, got ? got->c_str() : "nothing");
      return false;
    }
    return true;
  };
  if (!step("ready")) return 1;
  std::this_thread::sleep_for(1s);
  const Usage before = usage_of(app.pid());
  server.set_file("/calls", "go");
  if (!step("calls")) return 1;
  print("100,000 sequential + 10,000 concurrent calls", before, usage_of(app.pid()));
  server.set_file("/watches", "go");
  if (!step("watching")) return 1;
  print("1,000 watches running", before, usage_of(app.pid()));
  server.set_file("/reload", "go");
  if (!step("reloaded")) return 1;
  std::this_thread::sleep_for(1s);
  print("after the reload (watches ended)", before, usage_of(app.pid()));
  for (int i = 0; i < 100000; ++i) {
    const std::string path = dir / ("flood/f" + std::to_string(i));
    ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
  }
  const auto flood = server.next_report(300s);
  std::this_thread::sleep_for(1s);
  print("after a 100,000-event flood", before, usage_of(app.pid()));
  std::printf("flood: page saw %s\n", flood ? flood->c_str() : "nothing");
}
