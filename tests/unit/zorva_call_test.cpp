// The headless call tool: answers on standard output, exit status by outcome,
// and fs-change lines for a watch.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

// status is the exit code, or -1 if the program did not exit by itself, as when a signal ended it.
struct CallResult {
  int status;
  std::string out;
};

// Runs the tool with input as its standard input and collects its output until the pipe ends. All
// input is written before any output is read, so it must fit in the pipe's buffer. Each side
// closes the ends it does not use: while a write end stays open, the reader never sees the end.
CallResult zorva_call(const std::vector<std::string>& args, const std::string& input = "") {
  int out_pipe[2], in_pipe[2];
  EXPECT_EQ(::pipe(out_pipe), 0);
  EXPECT_EQ(::pipe(in_pipe), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out_pipe[1], 1);
    ::dup2(in_pipe[0], 0);
    ::close(out_pipe[0]);
    ::close(in_pipe[1]);
    std::vector<char*> argv{const_cast<char*>(ZORVA_CALL_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    // Reached only when execv fails; it leaves at once so that the forked copy does not go on
    // running the tests.
    std::_Exit(127);
  }
  ::close(out_pipe[1]);
  ::close(in_pipe[0]);
  if (!input.empty()) {
    EXPECT_EQ(::write(in_pipe[1], input.data(), input.size()), ssize_t(input.size()));
  }
  ::close(in_pipe[1]);
  std::string out;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(out_pipe[0], buffer, sizeof buffer)) > 0) out.append(buffer, std::size_t(got));
  ::close(out_pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(ZorvaCall, ExitStatusAndAnswer) {
  zorva::test::TempDir dir;
  zorva::test::write_text(dir / "hi", "Hi");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
  };
  // Status 0 is an answer, 1 a refused or failed command, whose text is still printed, and 2 a
  // wrong number of arguments, which leaves standard output empty. 72 and 105 are the bytes of Hi,
  // and a lone - takes the arguments from standard input.
  const Case cases[] = {
      {{"read_file", R"({"path":")" + (dir / "hi") + R"("})"}, "", 0, "[72,105]\n"},
      {{"read_file", "-"}, R"({"path":")" + (dir / "hi") + R"("})", 0, "[72,105]\n"},
      {{"create_directory", R"({"path":")" + (dir / "new") + R"("})"}, "", 0, "null\n"},
      {{"read_dir"},
       "",
       1,
       "\"invalid args `path` for command `read_dir`: command read_dir missing required key path\"\n"},
      {{"get_file_url", R"({"path":")" + (dir / "none") + R"("})"}, "", 1, "\"File not found\"\n"},
      {{"Read_dir", "{}"}, "", 1, "\"Command Read_dir not found\"\n"},
      {{}, "", 2, ""},
      {{"a", "b", "c"}, "", 2, ""},
  };
  for (const Case& c : cases) {
    const CallResult run = zorva_call(c.args, c.input);
    EXPECT_EQ(run.status, c.status) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(run.out, c.out) << (c.args.empty() ? "" : c.args[0]);
  }
}

TEST(ZorvaCall, WatchPrintsEachChangeAsALine) {
  zorva::test::TempDir dir;
  const std::string real = std::filesystem::canonical(dir.path()).string();
  int out_pipe[2];
  ASSERT_EQ(::pipe(out_pipe), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out_pipe[1], 1);
    ::close(out_pipe[0]);
    const std::string args = R"({"path":")" + dir.path() + R"("})";
    ::execl(ZORVA_CALL_BINARY, ZORVA_CALL_BINARY, "watch_directory", args.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ::close(out_pipe[1]);
  FILE* out = ::fdopen(out_pipe[0], "r");
  char line[4096];
  // The null line tells that the watch is in place; writing x before reading it could lose the
  // change.
  ASSERT_TRUE(std::fgets(line, sizeof line, out));
  EXPECT_STREQ(line, "null\n");
  zorva::test::write_text(dir / "x", "");
  ASSERT_TRUE(std::fgets(line, sizeof line, out));
  EXPECT_EQ(std::string(line), R"j({"kind":"Create(File)","paths":[")j" + real + "/x\"]}\n");
  ::kill(child, SIGINT);
  ::waitpid(child, nullptr, 0);
  std::fclose(out);
}

}  // namespace
