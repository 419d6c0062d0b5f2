/*
 * Drives real pointer drags between windows by running xdotool commands, and starts the helper
 * programs that serve as the drag's other end. Window positions are read afresh from xwininfo,
 * turned into screen points, and fed to stepped pointer moves. The button state lives in the X
 * server between calls, so a press must come before a carry and a release after it.
 */
#include "window/drag_helpers.h"

#include <array>
#include <chrono>
#include <regex>
#include <thread>
#include <utility>

namespace zorva::test {

using namespace std::chrono_literals;

namespace {

void move(int x, int y) { run_command("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)); }

// The held pointer moved from `from` to `to` in `steps`, then held still a moment.
void carry(std::pair<int, int> from, std::pair<int, int> to, int steps = 20) {
  for (int step = 1; step <= steps; ++step) {
    // Multiplying before dividing keeps the integer steps even: from 0 to 100 in 20 steps gives 5,
    // 10, up to exactly 100 at the last.
    move(from.first + (to.first - from.first) * step / steps, from.second + (to.second - from.second) * step / steps);
    std::this_thread::sleep_for(40ms);
  }
  std::this_thread::sleep_for(300ms);
}

// A window of another program titled `title` once it shows, moved to the
// screen's top-left corner; empty when it never showed.
std::string placed_window(const std::string& title) {
  std::string id;
  // Up to 100 tries 50ms apart, so a window has at least five seconds to show.
  for (int i = 0; i < 100 && id.empty(); ++i) {
    id = run_command("xdotool search --onlyvisible --name '^" + title + "$' | head -n1");
    std::this_thread::sleep_for(50ms);
  }
  if (!id.empty()) run_command("xdotool windowmove --sync " + id + " 0 0");
  return id;
}

// The window's place on the screen: left, top, width, height.
std::array<int, 4> place_of(const std::string& id) {
  std::smatch m;
  const std::string info = run_command("xwininfo -id " + id);
  std::regex_search(
      info, m,
      std::regex(
          R"(Absolute upper-left X:\s+(\d+)[\s\S]*Absolute upper-left Y:\s+(\d+)[\s\S]*Width: (\d+)[\s\S]*Height: (\d+))"));
  // Without a match the groups are empty and std::stoi throws, so an id xwininfo cannot describe
  // ends here.
  return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

}  // namespace

std::pair<int, int> middle_of(const std::string& id) {
  const auto [left, top, width, height] = place_of(id);
  return std::pair{left + width / 2, top + height / 2};
}

void drag(const std::string& source_id, const std::string& target_id, bool pass_over) {
  press_in(source_id);
  carry(middle_of(source_id), middle_of(target_id));
  // The button is still down on the way back, so the mouseup below lands over the source.
  if (pass_over) carry(middle_of(target_id), middle_of(source_id), 10);
  run_command("xdotool mouseup 1");
}

void drag_within(const std::string& window_id) {
  const auto [left, top, width, height] = place_of(window_id);
  move(left + width / 4, top + height / 2);
  std::this_thread::sleep_for(200ms);
  run_command("xdotool mousedown 1");
  // Starts at the pressed point: a window 800 wide at left 0 is dragged from x 200 to 600.
  carry_and_release({left + width / 4, top + height / 2}, {left + width * 3 / 4, top + height / 2});
}

std::string start_drag_source(std::unique_ptr<AppProcess>& source, std::vector<std::string> paths) {
  // The caller's pointer owns the process, which must outlive the use of the returned id.
  source =
      std::make_unique<AppProcess>(ZORVA_DRAG_SOURCE_BINARY, std::vector<std::string>{}, nullptr, std::move(paths));
  return placed_window("drag source");
}

std::string start_drop_target(std::unique_ptr<AppProcess>& target, const std::string& mode) {
  target = std::make_unique<AppProcess>(ZORVA_DROP_TARGET_BINARY, std::vector<std::string>{}, nullptr,
                                        std::vector<std::string>{mode});
  return placed_window("drop target");
}

void press_in(const std::string& id) {
  const auto [x, y] = middle_of(id);
  move(x, y);
  std::this_thread::sleep_for(200ms);
  run_command("xdotool mousedown 1");
}

void carry_and_release(std::pair<int, int> from, std::pair<int, int> to) {
  carry(from, to);
  run_command("xdotool mouseup 1");
}

}  // namespace zorva::test
