// The file-system service when the world around it misbehaves: a page that
// keeps opening files, a failing disk, a local program swapping a folder for
// a link while the page works there, and the line reader kept off the thread
// that calls it in place.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "common/descriptor_limit.h"
#include "files/entries_with_status.h"
#include "files/io.h"
#include "services/fs_operations.h"
#include "unit/fs_service_fixture.h"

namespace zorva::services::fs_test {
namespace {
// A page holds at most so many open files and line readers; past that it is
// told so, keeps what it holds, and can open again once it closes one.
TEST_F(FsServiceTest, APageHoldsBoundedOpenFiles) {
  raise_descriptor_limit();  // as the app does at start-up
  write_text(A + "/f.txt", "x");
  const std::string open = R"({"path":)" + js(A + "/f.txt") + "}";
  std::string last;
  for (std::size_t i = 0; i < kMaxOpenFilesPerPage; ++i) {
    const Answered opened = fs(i % 2 ? "open" : "read_text_file_lines", open);
    ASSERT_TRUE(opened.ok) << i << ": " << opened.body;
    last = opened.body;
  }
  const std::string refused = error("this page already holds " + std::to_string(kMaxOpenFilesPerPage) +
                                    " open files and line readers, the most one page may hold; close some first");
  EXPECT_EQ(fs("open", open).body, refused);
  EXPECT_EQ(fs("read_text_file_lines", open).body, refused);
  EXPECT_TRUE(resources.close({"main", 1}, static_cast<calls::ResourceId>(std::stoul(last))));
  EXPECT_TRUE(fs("open", open).ok) << "room again after a close";
  EXPECT_EQ(resources.size(), kMaxOpenFilesPerPage);
}

// A failing disk, through the file layer's seam: the page hears the
// system's reason, and a write the system takes in pieces still lands whole.
TEST_F(FsServiceTest, DiskFailuresReachThePageWithTheSystemsReason) {
  write_text(A + "/f.txt", "abc");
  struct Failing : files::Io {
    int read_error = 0, write_error = 0;
    bool short_writes = false;
    ssize_t read(int fd, void* buffer, std::size_t size) override {
      if (read_error) return errno = read_error, -1;
      return files::Io::read(fd, buffer, size);
    }
    ssize_t write(int fd, const void* buffer, std::size_t size) override {
      if (write_error) return errno = write_error, -1;
      return files::Io::write(fd, buffer, short_writes ? std::min<std::size_t>(size, 3) : size);
    }
    int listing_error = 0, listing_reads = 0;  // the reads of a folder that succeed before its error
    ssize_t getdents64(int fd, void* buffer, std::size_t size) override {
      if (listing_error && listing_reads-- <= 0) return errno = listing_error, -1;
      return files::Io::getdents64(fd, buffer, size);
    }
  } disk;
  files::ScopedIo seam(disk);
  const std::string path = A + "/f.txt";
  disk.write_error = ENOSPC;
  EXPECT_EQ(raw_write(path, "full").body, error("failed to write bytes to file at path: " + path +
                                                " with error: No space left on device (os error 28)"));
  disk.write_error = 0;
  disk.short_writes = true;
  EXPECT_EQ(raw_write(path, "in pieces").body, "null");
  EXPECT_EQ(read_text(path), "in pieces");
  disk.read_error = EIO;
  EXPECT_EQ(fs("read_file", R"({"path":)" + js(path) + "}").body,
            error("failed to read file as text at path: " + path + " with error: Input/output error (os error 5)"));
  disk.read_error = 0;

  // A folder failing at its third read, while other threads look at what the
  // first two brought: the failure, never the part listed.
  const std::string many = A + "/many";
  make_dirs(many);
  for (std::size_t i = 0; i < 3 * (files::kListingReadBytes / 24); ++i) write_text(many + "/" + std::to_string(i), "");
  disk.listing_error = EIO;
  disk.listing_reads = 2;
  EXPECT_EQ(fs("read_dir", R"({"path":)" + js(many) + R"(,"options":{"metadata":true}})").body,
            error("failed to read directory at path: " + many + " with error: Input/output error (os error 5)"));
}

// A name swapped for a link between the folder's read and the look at its
// status (a neighbour in a shared folder): the entry says what the look
// found, type and metadata alike, never the type of one file and the size of
// another.
TEST_F(FsServiceTest, AnEntrySwappedForALinkWhileListedIsDescribedByOneLook) {
  const std::string folder = A + "/swapping";
  make_dirs(folder);
  write_text(folder + "/f", "");
  struct SwapsFirst : files::Io {
    std::string folder;
    bool swapped = false;
    int statx(int at, const char* path, int flags, unsigned mask, struct statx* info) override {
      if (!swapped && std::string_view(path) == "f") {
        swapped = true;
        ::unlink((folder + "/f").c_str());
        if (::symlink("/etc/hostname-or-anything", (folder + "/f").c_str()) != 0) std::abort();
      }
      return files::Io::statx(at, path, flags, mask, info);
    }
  } disk;
  disk.folder = folder;
  files::ScopedIo seam(disk);
  const std::string body = fs("read_dir", R"({"path":)" + js(folder) + R"(,"options":{"metadata":true}})").body;
  ASSERT_TRUE(disk.swapped) << body;
  EXPECT_NE(body.find(R"("isSymlink":true)"), std::string::npos) << body;
  EXPECT_EQ(body.find(R"("isFile":true)"), std::string::npos) << body;
  EXPECT_NE(body.find(R"("size":25)"), std::string::npos) << "the link's own size\n" << body;
}

// A local program swaps A/r, a real folder, with A/r_swap, a link to a folder
// outside, and A/note.txt, a real file, with A/note_swap, a link to a file
// outside, as fast as it can, while the page reads and writes there: nothing
// is ever read from or written to the outside folder, by path or file URL.
TEST_F(FsServiceTest, AFolderSwappedForALinkNeverLeadsOutside) {
  make_dirs(A + "/r");
  write_text(A + "/r/secret.txt", "inside");
  write_text(dir / "outside/secret.txt", "outside");
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (A + "/r_swap").c_str()), 0);
  write_text(A + "/note.txt", "inside");
  ASSERT_EQ(::symlink((dir / "outside/secret.txt").c_str(), (A + "/note_swap").c_str()), 0);

  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    const std::string r = A + "/r", swap = A + "/r_swap", note = A + "/note.txt", note_swap = A + "/note_swap";
    for (;;) {
      ::renameat2(AT_FDCWD, r.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
      ::renameat2(AT_FDCWD, note.c_str(), AT_FDCWD, note_swap.c_str(), RENAME_EXCHANGE);
    }
  }
  int inside = 0, outside = 0, writes = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int i = 0; i < 3000 || std::chrono::steady_clock::now() < deadline; ++i) {
    const std::string folder = i % 2 ? "file://" + A : A;  // a file URL meets the same checks
    const Answered read = fs("read_text_file", R"({"path":)" + js(folder + "/r/secret.txt") + "}");
    if (read.ok && read.body == "inside") ++inside;
    if (read.ok && read.body == "outside") ++outside;
    const Answered note = fs("read_text_file", R"({"path":)" + js(A + "/note.txt") + "}");
    if (note.ok && note.body == "outside") ++outside;
    if (i % 6 == 0 && raw_write(A + "/r/pwned.txt", "x").ok) ++writes;
    if (i % 6 == 3) (void)raw_write(A + "/note.txt", "inside");
    if (i % 10 == 0) fs("mkdir", R"({"path":)" + js(A + "/r/made") + "}");
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);

  EXPECT_EQ(outside, 0) << "reads of the outside file";
  EXPECT_FALSE(exists(dir / "outside/pwned.txt")) << "a write landed outside";
  EXPECT_FALSE(exists(dir / "outside/made")) << "a folder was made outside";
  EXPECT_EQ(read_text(dir / "outside/secret.txt"), "outside") << "a write went through the swapped file link";
  EXPECT_GT(inside, 0) << "the reads that met the real folder succeeded";
  EXPECT_GT(writes, 0);
}

// The line reader's next line runs on the main thread when the page has no
// file work pending: there it answers only from what was read ahead, and
// hands any read to the page's worker.
TEST_F(FsServiceTest, TheLineReaderNeverReadsWhereItIsCalledInPlace) {
  std::string text = std::string(200 * 1024, 'x') + "\nshort\n";
  write_text(A + "/lines.txt", text);
  struct Reads : files::Io {
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    ssize_t read(int fd, void* buffer, std::size_t size) override {
      std::lock_guard lock(mutex);
      threads.push_back(std::this_thread::get_id());
      return files::Io::read(fd, buffer, size);
    }
  } reads;
  files::ScopedIo seam(reads);

  const std::string rid = fs("read_text_file_lines", R"({"path":)" + js(A + "/lines.txt") + "}").body;
  std::vector<std::thread> worker;
  const auto to_worker = [&worker](std::function<void()> job) { worker.emplace_back(std::move(job)); };
  // Each answer as the page sees it (the call is answered later when the worker reads).
  std::vector<std::size_t> sizes;
  for (int i = 0; i < 3; ++i) {
    auto answered = std::make_shared<Answered>();
    calls::Call c;
    c.name = "read_text_file_lines_next";
    c.page = {"main", 0};
    c.payload = {calls::Payload::Kind::json, R"({"rid":)" + rid + "}"};
    c.payload.data.reserve(c.payload.data.size() + 64);
    c.responder = calls::Responder([answered](calls::Answer a) { *answered = {a.ok, std::move(a.body)}; });
    worker.clear();
    const calls::CommandContext context{
        .app = calls::AppHandle(nullptr), .page = {"main", 1}, .resources = &resources, .to_file_worker = to_worker};
    calls::dispatch(*calls::find_command(service.commands, "read_text_file_lines_next"), c, context);
    for (std::thread& t : worker) t.join();
    sizes.push_back(answered->body.size());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{200 * 1024 + 1, 6, 1}));
  std::lock_guard lock(reads.mutex);
  EXPECT_FALSE(reads.threads.empty());
  for (const auto& thread : reads.threads) EXPECT_NE(thread, std::this_thread::get_id()) << "a read in place";
}

}  // namespace
}  // namespace zorva::services::fs_test
