#pragma once
// The development start address, served by the test: a page that drives the
// page API and reports what it saw back with POST /report.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zorva::test {

class TestServer {
 public:
  // Listens on 127.0.0.1:`port` on a thread of its own; port 0 takes any free
  // one, so no other program can stand in the way. Throws when it cannot
  // listen, leaving no thread behind.
  explicit TestServer(int port = 0);
  ~TestServer();

  // The page served at "/": the page API module is imported as `zorva`, and
  // `report(value)` posts JSON.stringify(value) back. `script` is the body of
  // an async module function.
  void set_page(const std::string& script);
  // "http://127.0.0.1:<port>/"
  std::string url() const;

  // Serves `body` at `path` (for fetch baselines).
  void set_file(const std::string& path, std::string body);

  // POST `path` hands the request's body, in the pieces it arrived in, to
  // `take` on the server's thread, and is answered once it returns: 204 when
  // it took them, else 500.
  using UploadTaker = std::function<bool(const std::vector<std::string_view>& pieces)>;
  void set_upload(const std::string& path, UploadTaker take);

  // Answers `path` with a redirect (302) to `location`.
  void set_redirect(const std::string& path, std::string location);
  // GET `path` answers a download that announces `announced` bytes and ends
  // its connection after `sent` of them.
  void set_cut_off(const std::string& path, std::size_t announced, std::size_t sent);
  // How a connection written by hand ends: as a server that is done ends it,
  // or torn down (a reset), as a server or a network that fails does.
  enum class Ending { close, reset };
  // GET `path` is answered with `response` (status line, headers and body),
  // written by hand on the bare connection after `delay`, which then ends.
  void set_raw(const std::string& path, std::string response,
               std::chrono::milliseconds delay = std::chrono::milliseconds(0), Ending ending = Ending::close);
  // The same written at once up to byte `at`, then the rest after `pause`.
  void set_raw_with_pause(const std::string& path, std::string response, std::size_t at,
                          std::chrono::milliseconds pause);

  // `path` is served as set_file left it again, no longer by hand.
  void clear_raw(const std::string& path);

  // The next report, or nullopt when none came within the deadline.
  std::optional<std::string> next_report(std::chrono::milliseconds deadline = std::chrono::seconds(20));
  void clear_reports();

  struct Impl;

 private:
  void stop();  // ends the server's thread and frees what it held
  Impl* impl_;
};

}  // namespace zorva::test
