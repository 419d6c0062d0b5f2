// What the main window remembers between starts: the file's text both ways,
// a file that is missing, corrupt or from a hostile hand, a full disk while
// it is replaced, and where a remembered position lands on the monitors present.
#include "shell/window_memory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "files/state_writer.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace zorva::shell {
namespace {

// The memory at `path`, failing the test when it cannot be read.
std::optional<WindowMemory> loaded(const std::string& path) {
  auto memory = load_window_memory(path);
  EXPECT_TRUE(memory) << (memory ? "" : memory.error().text);
  return memory ? *memory : std::nullopt;
}

TEST(WindowMemory, TheFileReadsBackAsWrittenAndBadTextIsRefused) {
  const WindowMemory full{.width = 900, .height = 700, .position = PhysicalPosition{-40, 25}, .maximized = true,
                          .zoom = 1.25};
  EXPECT_EQ(parse_window_memory(window_memory_json(full)), full);
  const WindowMemory placeless{.width = 1400, .height = 900, .fullscreen = true};
  EXPECT_EQ(parse_window_memory(window_memory_json(placeless)), placeless);

  // An older or hand-made file without the flags and zoom: their defaults;
  // a zoom outside the levels is brought within them.
  EXPECT_EQ(parse_window_memory(R"({"width":800,"height":600})"), (WindowMemory{.width = 800, .height = 600}));
  EXPECT_EQ(parse_window_memory(R"({"width":800,"height":600,"zoom":40})")->zoom, 3.0);
  EXPECT_EQ(parse_window_memory(R"({"width":800,"height":600,"zoom":0})")->zoom, 0.3);

  const std::pair<const char*, const char*> refused[] = {
      {"", "not a JSON object"},
      {"[1,2]", "not a JSON object"},
      {R"({"width":800,"height":6)", "not a JSON object"},
      {R"({"width":800})", "no width and height"},
      {R"({"width":"800","height":600})", "no width and height"},
      {R"({"width":0,"height":600})", "a size out of range"},
      {R"({"width":800,"height":-5})", "a size out of range"},
      {R"({"width":800,"height":100001})", "a size out of range"},
      {R"({"width":800,"height":600,"x":3})", "half a position"},
  };
  for (const auto& [text, why] : refused) {
    const auto parsed = parse_window_memory(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().text, why) << text;
  }
}

TEST(WindowMemory, StoredPrivatelyReplacedWholeAndMissingMeansTheFirstStart) {
  test::TempDir dir;
  const std::string path = dir / "window.json";
  EXPECT_EQ(loaded(path), std::nullopt) << "no file: the first start";

  const WindowMemory memory{.width = 1000, .height = 640, .position = PhysicalPosition{10, 20}};
  ASSERT_TRUE(files::write_state_file(path, window_memory_json(memory)));
  EXPECT_EQ(loaded(path), memory);
  struct stat info{};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_FALSE(test::exists(path + ".new"));

  std::ofstream(path) << "{\"width\":";
  const auto corrupt = load_window_memory(path);
  ASSERT_FALSE(corrupt);
  EXPECT_EQ(corrupt.error().text, "not a JSON object");
  std::ofstream(path) << std::string(10000, ' ') << R"({"width":800,"height":600})";
  EXPECT_FALSE(load_window_memory(path)) << "a file far larger than any state is not read";

  // Put there by another program: a FIFO would hold the start until someone
  // writes to it, a link would read whatever it points to. Both are refused.
  const std::string fifo = dir / "fifo.json", link = dir / "link.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  const auto from_fifo = load_window_memory(fifo);
  ASSERT_FALSE(from_fifo);
  EXPECT_EQ(from_fifo.error().text, "not a regular file");
  EXPECT_FALSE(load_window_memory(link));
}

// A full disk while the state is replaced: there is no room for a second
// copy, so the new state goes in place into the room the old one holds, and
// nothing is left beside it.
TEST(WindowMemory, AFullDiskTakesTheNewStateInTheOldOnesRoom) {
  test::SmallDisk disk(64 * 1024);
  const std::string path = disk / "window.json";
  const WindowMemory old{.width = 800, .height = 600};
  ASSERT_TRUE(files::write_state_file(path, window_memory_json(old)));
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  const WindowMemory later{.width = 1200, .height = 800, .zoom = 1.5};
  ASSERT_TRUE(files::write_state_file(path, window_memory_json(later)));
  EXPECT_EQ(loaded(path), later);
  EXPECT_EQ(test::names_in(disk.path()), (std::set<std::string>{"filler", "window.json"}));
}

TEST(WindowMemory, APositionLandsOnTheMonitorsPresent) {
  // Two monitors side by side; the left one's work area leaves 30 px of panel at its top.
  const std::vector<Monitor> monitors = {
      {.position = {0, 0}, .size = {1920, 1080}, .work_position = {0, 30}, .work_size = {1920, 1050}},
      {.position = {1920, 0}, .size = {1280, 1024}, .work_position = {1920, 0}, .work_size = {1280, 1024}},
  };
  const PhysicalSize size{800, 600};
  const std::pair<PhysicalPosition, PhysicalPosition> cases[] = {
      {{100, 100}, {100, 100}},     // where it was
      {{2000, 500}, {2000, 500}},   // on the second monitor
      {{1900, 10}, {1900, 10}},     // its corner still on the first, the rest across both
      {{5000, 200}, {2400, 200}},   // a monitor since unplugged: onto the nearest, as far as it fits
      {{-900, -900}, {0, 30}},      // above and left of everything: into the work area
      {{100, 4000}, {100, 480}},    // below the first
  };
  for (const auto& [from, to] : cases) {
    const auto placed = place_on_monitors(from, size, monitors);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->x, to.x) << from.x << "," << from.y;
    EXPECT_EQ(placed->y, to.y) << from.x << "," << from.y;
  }
  // Larger than the monitor: its top-left corner stays on the work area.
  EXPECT_EQ(place_on_monitors({3300, 0}, {4000, 3000}, monitors)->x, 1920);
  EXPECT_FALSE(place_on_monitors({0, 0}, size, {}));
}

}  // namespace
}  // namespace zorva::shell
