#pragma once
// The file-system service over a real scope, called as the page in "main"
// would call it: a folder A chosen recursively, and a folder beside it that
// nothing admits.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calls/command.h"
#include "permissions/run_scope.h"
#include "services/fs_service.h"
#include "support/temp_dir.h"

namespace zorva::services::fs_test {

using test::exists;
using test::make_dirs;
using test::read_text;
using test::write_text;

// The defaults stand when no answer has arrived by the time the dispatch returns, so such a call
// reads as failed with an empty body.
struct Answered {
  bool ok = false;
  std::string body;
};

// Quotes `text` as a JSON string: a"b becomes "a\"b". Only quotes and backslashes are escaped, so
// a control character would pass through and make the JSON invalid.
inline std::string js(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class FsServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    A = dir / "A";
    make_dirs(A);
    make_dirs(dir / "outside");
    write_text(dir / "outside/secret.txt", "outside");
    scope->allow_folder(A, true);
  }

  // Runs one command of `service` as the page in "main" would call it.
  Answered call(const calls::Service& service, std::string_view command, std::string json,
                std::vector<calls::Header> headers = {}, std::optional<std::string> raw_body = {},
                std::function<void(std::function<void()>)> to_file_worker = {}) {
    calls::Call c;
    c.name = std::string(command);
    c.page = {"main", 1};
    c.payload = raw_body ? calls::Payload{calls::Payload::Kind::raw_bytes, *raw_body}
                         : calls::Payload{calls::Payload::Kind::json, json};
    c.payload.data.reserve(c.payload.data.size() + 64);  // the reader's padding, as the transports leave it
    c.headers = std::move(headers);
    auto answered = std::make_shared<Answered>();
    c.responder = calls::Responder([answered](calls::Answer a) { *answered = {a.ok, std::move(a.body)}; });
    const calls::Command* found = calls::find_command(service.commands, command);
    EXPECT_NE(found, nullptr) << command;
    const calls::CommandContext context{.app = calls::AppHandle(nullptr),
                                        .page = {"main", 1},
                                        .resources = &resources,
                                        .headers = &c.headers,
                                        .to_file_worker = std::move(to_file_worker)};
    calls::dispatch(*found, c, context);
    return *answered;
  }
  Answered fs(std::string_view command, std::string json) { return call(service, command, std::move(json)); }
  Answered raw_write(const std::string& path, std::string body) {
    return call(service, "write_file", "", {{"path", path}}, std::move(body));
  }
  static std::string error(std::string text) { return js(text); }

  test::TempDir dir;
  std::string A;
  std::shared_ptr<permissions::RunScope> scope = std::make_shared<permissions::RunScope>();
  // "main" shows its first document, {"main", 1}, which the calls come from.
  std::shared_ptr<calls::PageSessions> sessions = [] {
    auto made = std::make_shared<calls::PageSessions>();
    (void)made->begin("main");
    return made;
  }();
  calls::ResourceTable resources{sessions};
  calls::Service service = fs_service(shell::Environment{}, scope);
};
}  // namespace zorva::services::fs_test
