// What a launch asks the app to open: the command line as the launching
// process reads it, the lines that carry it to the running app, and what the
// page then gets and the file scope admits.
#include "shell/launch_requests.h"

#include <gtest/gtest.h>

#include "permissions/run_scope.h"
#include "support/temp_dir.h"

namespace zorva::shell {
namespace {

using Kind = LaunchArgument::Kind;

TEST(LaunchRequests, TheCommandLineIsReadAsPathsAndAppUrls) {
  // Order matters here: "--" ends the reading of options and addresses, so the two entries after
  // it become file names under /work, though one starts with a dash and the other with the app's
  // scheme. The scheme matches in any case, but the address keeps its spelling. "--automation" and
  // the empty string yield neither an argument nor a refusal.
  const std::vector<std::string> line = {
      "/home/u/todo.md",
      "notes/today.md",
      "file:///home/u/my%20notes",
      "file://localhost/etc/hosts",
      "zorva-workspace:open?doc=1",
      "ZORVA-Workspace:x",
      "--automation",
      "notes:1.md",
      "https://example.com/",
      "file://elsewhere/x",
      "--verbose",
      "",
      "file:/etc/shadow",
      "FILE:notes.md",
      "--",
      "-starts-with-a-dash",
      "zorva-workspace:as-a-file-name",
  };
  // Plain relative names are joined to the directory passed here, but FILE:notes.md becomes
  // /notes.md, since a file URL's path starts at the root.
  const ReadArguments read = read_launch_arguments(line, "/work");
  const std::vector<LaunchArgument> expected = {
      {Kind::path, "/home/u/todo.md"},
      {Kind::path, "/work/notes/today.md"},
      {Kind::path, "/home/u/my notes"},
      {Kind::path, "/etc/hosts"},
      {Kind::url, "zorva-workspace:open?doc=1"},
      {Kind::url, "ZORVA-Workspace:x"},
      {Kind::path, "/work/notes:1.md"},
      {Kind::path, "/etc/shadow"},  // a file URL is read as everywhere else in the app
      {Kind::path, "/notes.md"},
      {Kind::path, "/work/-starts-with-a-dash"},
      {Kind::path, "/work/zorva-workspace:as-a-file-name"},
  };
  EXPECT_EQ(read.arguments, expected);
  // One refused argument does not stop the reading: the messages come in command-line order,
  // beside the arguments that were accepted.
  EXPECT_EQ(read.refused, (std::vector<std::string>{
                              "https://example.com/ is not a file or a zorva-workspace: address, left out",
                              "file://elsewhere/x names no file on this computer, left out",
                              "unknown option --verbose, left out",
                          }));
}

TEST(LaunchRequests, LinesCarryAnyNameToTheRunningAppAndNothingElse) {
  // These names hold characters the line format uses itself. The line break must not end the entry
  // early, and the literal %41 must come back as three characters, not as "A"; the same goes for
  // %2F in the address.
  const std::vector<LaunchArgument> arguments = {
      {Kind::path, "/home/u/two\nlines %41"},
      {Kind::path, "/home/u/caf\xe9.txt"},  // Latin-1: not UTF-8
      {Kind::url, "zorva-workspace:open?a=1&b=%2F"},
  };
  EXPECT_EQ(decode_launch(encode_launch(arguments)), arguments);
  EXPECT_EQ(decode_launch(""), std::vector<LaunchArgument>{});
  // In turn: no final line break, an unknown kind letter, an empty path, a relative path, a bad
  // percent escape, an encoded NUL and an empty line. Each must give no value at all, unlike empty
  // text, which is a valid empty list.
  for (const char* bad : {"p/a", "x/a\n", "p\n", "prelative\n", "p/a%zz\n", "p/a%00b\n", "\n"})
    EXPECT_FALSE(decode_launch(bad)) << bad;
}

TEST(LaunchRequests, PathsJoinTheScopeAndThePageGetsEachOnce) {
  test::TempDir dir;
  const std::string root = *permissions::prepare_path(dir.path());
  test::make_dirs(root + "/folder/sub");
  test::write_text(root + "/folder/sub/deep.txt", "d");
  test::write_text(root + "/caf\xe9.txt", "c");
  test::write_text(root + "/other.txt", "o");
  permissions::RunScope scope;
  const std::vector<LaunchArgument> arguments = {
      {Kind::path, root + "/folder"},
      {Kind::path, root + "/caf\xe9.txt"},
      {Kind::path, root + "/new.md"},
      {Kind::url, "zorva-workspace:x"},
  };
  // new.md was not created above, so it is reported as missing, yet it still joins the scope. The
  // address passes through as text.
  const auto requests = admit_launch(arguments, scope);
  EXPECT_EQ(requests, (std::vector<LaunchRequest>{{LaunchRequest::Kind::folder, root + "/folder"},
                                                  {LaunchRequest::Kind::file, root + "/caf\xe9.txt"},
                                                  {LaunchRequest::Kind::missing, root + "/new.md"},
                                                  {LaunchRequest::Kind::url, "zorva-workspace:x"}}));
  EXPECT_TRUE(scope.check(root + "/folder/sub/deep.txt")) << "a folder with everything below it, as a drop";
  EXPECT_TRUE(scope.check(root + "/caf\xe9.txt"));
  EXPECT_TRUE(scope.check(root + "/new.md")) << "the page may make what does not exist yet";
  // This file exists beside the admitted ones but was not an argument, so admitting a file must
  // not open its directory.
  EXPECT_FALSE(scope.check(root + "/other.txt"));

  // The name that is not UTF-8 is shown repaired and named exactly by its URL.
  const std::string json = launch_requests_json(std::span(requests).subspan(1, 1));
  // The root is pasted in as it is, so this holds only while the temporary directory's path needs
  // neither JSON nor percent escaping.
  EXPECT_EQ(json, R"([{"kind":"file","path":")" + root + "/caf\xef\xbf\xbd.txt\",\"url\":\"file://" + root +
                      R"(/caf%E9.txt"}])");

  LaunchRequests waiting;
  waiting.add(requests);
  EXPECT_EQ(waiting.take().size(), 4u);
  EXPECT_TRUE(waiting.take().empty());
  // Each request is added by its own call, so the limit has to hold across calls. Ten too many
  // push out numbers 0 to 9, which leaves 10 at the front.
  for (std::size_t i = 0; i < kMostWaitingLaunchRequests + 10; ++i)
    waiting.add({{LaunchRequest::Kind::url, "zorva-workspace:" + std::to_string(i)}});
  const auto kept = waiting.take();
  // This has to stop the test on a mismatch, because front() on an empty list is undefined.
  ASSERT_EQ(kept.size(), kMostWaitingLaunchRequests);
  EXPECT_EQ(kept.front().text, "zorva-workspace:10") << "the oldest went";
}

}  // namespace
}  // namespace zorva::shell
