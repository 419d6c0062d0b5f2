// What a drop gives the page's own HTML drop event: which files, within the
// drop's bounds, and their contents, only to the page they were dropped on.
#include "shell/dropped_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <utility>

#include "calls/payload.h"
#include "shell/core/event_hub.h"
#include "shell/linux/mime_types.h"
#include "support/temp_dir.h"

namespace zorva::shell {
namespace {

using test::TempDir;

void make_sparse(const std::string& path, std::uint64_t size) {
  test::write_text(path, "");
  std::filesystem::resize_file(path, size);
}

std::string typed(const std::string& name) { return "type of " + name; }

// Each entry as "name size type folder".
std::vector<std::string> described(const std::vector<DroppedFile>& files) {
  std::vector<std::string> out;
  for (const DroppedFile& file : files)
    out.push_back(file.name + " " + std::to_string(file.size) + " " + file.type + (file.folder ? " folder" : ""));
  return out;
}

// Files and folders in drop order; what would take the drop's contents past
// the bound is left out and the files after it still come; anything that is
// neither a regular file nor a folder, or is gone, is left out.
TEST(DroppedFiles, ThePageGetsFilesAndFoldersWithinTheDropsBound) {
  TempDir dir;
  test::write_text(dir / "a.txt", "hello");
  test::make_dirs(dir / "folder");
  make_sparse(dir / "most", kMostDroppedFileBytes - 15);  // with a.txt, 10 bytes short of the bound
  make_sparse(dir / "past", 11);
  test::write_text(dir / "caf\xe9.txt", "0123456789");
  make_sparse(dir / "alone", kMostDroppedFileBytes + 1);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const timespec modified[2] = {{1600000000, 987654321}, {1600000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a.txt").c_str(), modified, 0), 0);
  const std::vector<DroppedFile> files = page_files(
      {dir / "a.txt", dir / "folder", dir / "fifo", dir / "gone", dir / "most", dir / "past", dir / "caf\xe9.txt"},
      typed);
  EXPECT_EQ(described(files),
            (std::vector<std::string>{"a.txt 5 type of a.txt", "folder 0  folder",
                                      "most " + std::to_string(kMostDroppedFileBytes - 15) + " type of most",
                                      "caf\xe9.txt 10 type of caf\xe9.txt"}));
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files[0].path, dir / "a.txt");
  EXPECT_EQ(files[0].modified_ms, 1600000000987);
  // A single file past the bound is left out whole.
  EXPECT_EQ(page_files({dir / "alone", dir / "a.txt"}, typed).size(), 1u);
  // Past the count, the rest are left out.
  EXPECT_EQ(page_files(std::vector<std::string>(kMostDroppedFiles + 1, dir / "a.txt"), typed).size(),
            kMostDroppedFiles);
  // The page reads names as UTF-8.
  const std::string json = page_files_json({files.back()});
  EXPECT_TRUE(json.starts_with(R"([{"name":"caf)"
                               "\xEF\xBF\xBD"
                               R"(.txt","size":10,"type":"type of caf)"
                               "\xEF\xBF\xBD"
                               R"(.txt","lastModified":)"))
      << json;
  EXPECT_TRUE(json.ends_with(R"(,"folder":false}])")) << json;
}

// The type as a browser gives File.type: the name's, or none when the name
// says nothing.
TEST(DroppedFiles, TypesComeFromTheName) {
  const std::pair<const char*, const char*> cases[] = {
      {"notes.txt", "text/plain"}, {"page.html", "text/html"}, {"data.json", "application/json"},
      {"IMAGE.PNG", "image/png"},  {"no-extension", ""},       {"x.unheard-of-extension", ""},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(linux::mime_type_by_name(name), type) << name;
}

// A file is read as it was when dropped, never past its size then. Whatever
// is put at its path since is refused: a FIFO at once, without waiting on a
// writer; a link to another file, or another file renamed over it, as not
// the file that was dropped (a neighbour in a shared folder cannot turn a
// drop into a read of their choice).
TEST(DroppedFiles, ContentIsReadWithinTheSizeAtTheDropAndOnlyFromTheFileDropped) {
  TempDir dir;
  const auto dropped = [](const std::string& path) {
    return page_files({path}, [](const std::string&) { return ""; }).at(0);
  };
  test::write_text(dir / "grown.txt", "before");
  const DroppedFile grown = dropped(dir / "grown.txt");
  test::write_text(dir / "grown.txt", "before and after");  // the same file, written in place
  EXPECT_EQ(read_dropped(grown).value(), "before");
  DroppedFile all = grown;
  all.size = 100;
  EXPECT_EQ(read_dropped(all).value(), "before and after");

  test::write_text(dir / "secret.txt", "the neighbour's choice");
  const std::pair<const char*, std::function<void(const std::string&)>> swaps[] = {
      {"a FIFO",
       [](const std::string& path) {
         ::unlink(path.c_str());
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       }},
      {"a link to another file",
       [&dir](const std::string& path) {
         ::unlink(path.c_str());
         ASSERT_EQ(::symlink((dir / "secret.txt").c_str(), path.c_str()), 0);
       }},
      {"another file renamed over it",
       [&dir](const std::string& path) {
         test::write_text(dir / "other.txt", "another");
         ::rename((dir / "other.txt").c_str(), path.c_str());
       }},
      {"nothing", [](const std::string& path) { ::unlink(path.c_str()); }},
  };
  const char* refusals[] = {"not a regular file", "the dropped file was replaced", "the dropped file was replaced",
                            "No such file or directory (os error 2)"};
  for (std::size_t i = 0; i < std::size(swaps); ++i) {
    SCOPED_TRACE(swaps[i].first);
    const std::string path = dir / ("swapped" + std::to_string(i));
    test::write_text(path, "dropped");
    DroppedFile file = dropped(path);
    swaps[i].second(path);
    const auto read = read_dropped(file);
    ASSERT_FALSE(read) << read.value();
    EXPECT_EQ(read.error().text, refusals[i]);
  }
}

struct Answered {
  bool ok = false;
  std::string body;
};

Answered read_through_command(const calls::Command& command, const calls::PageRef& page, const std::string& args) {
  Answered answered;
  calls::Call call;
  call.name = std::string(command.name);
  call.payload = {calls::Payload::Kind::json, args};
  call.payload.data.reserve(args.size() + 64);
  call.responder = calls::Responder([&](calls::Answer answer) { answered = {answer.ok, std::move(answer.body)}; });
  calls::dispatch(command, call,
                  {.app = calls::AppHandle(std::make_shared<core::EventHub>()), .page = page, .origin = "http://a"});
  return answered;
}

// A page reads the files dropped on it, by drop and place, as bytes; another
// page, a later document, a folder, or a drop long gone reads nothing.
TEST(DroppedFiles, OnlyThePageDroppedOnReadsTheFiles) {
  TempDir dir;
  test::write_text(dir / "a.txt", "alpha");
  const auto drops = std::make_shared<DroppedFiles>();
  const calls::Command command = read_dropped_file_command(drops);
  EXPECT_EQ(command.form, calls::Answer::Form::raw_bytes);
  EXPECT_EQ(command.runs, calls::Command::Runs::file_worker);
  const calls::PageRef page{"main", 3}, later{"main", 4}, other{"second", 3};
  const std::uint64_t first = drops->keep(page, page_files({dir / "a.txt", dir.path()}, typed));
  const std::string args = R"({"drop":)" + std::to_string(first) + R"(,"index":)";
  struct Case {
    calls::PageRef page;
    std::string args;
    bool ok;
    std::string body;
  };
  const std::string none = "\"no such dropped file\"";
  const Case cases[] = {
      {page, args + "0}", true, "alpha"},
      {other, args + "0}", false, none},
      {later, args + "0}", false, none},
      {page, args + "1}", false, none},
      {page, args + "2}", false, none},
      {page, args + "-1}", false, none},
      {page, R"({"drop":0,"index":0})", false, none},
  };
  for (const Case& c : cases) {
    const Answered answered = read_through_command(command, c.page, c.args);
    EXPECT_EQ(answered.ok, c.ok) << c.page.window << c.page.document << c.args;
    EXPECT_EQ(answered.body, c.body) << c.page.window << c.page.document << c.args;
  }
  for (std::size_t i = 0; i < DroppedFiles::kKeptDrops; ++i) drops->keep(page, {});
  EXPECT_FALSE(read_through_command(command, page, args + "0}").ok) << "an old drop is let go";
  const std::uint64_t kept = drops->keep(page, page_files({dir / "a.txt"}, typed));
  drops->end_session(page);
  EXPECT_FALSE(read_through_command(command, page, R"({"drop":)" + std::to_string(kept) + R"(,"index":0})").ok)
      << "the document's end takes its drops";
}

}  // namespace
}  // namespace zorva::shell
