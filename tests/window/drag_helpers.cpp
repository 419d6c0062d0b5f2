#include "window/drag_helpers.h"

#include <chrono>
#include <regex>
#include <thread>
#include <utility>

namespace zorva::test {

using namespace std::chrono_literals;

void drag(const std::string& source_id, const std::string& target_id, bool pass_over) {
  const auto middle = [](const std::string& id) {
    std::smatch m;
    const std::string info = run_command("xwininfo -id " + id);
    std::regex_search(
        info, m,
        std::regex(
            R"(Absolute upper-left X:\s+(\d+)[\s\S]*Absolute upper-left Y:\s+(\d+)[\s\S]*Width: (\d+)[\s\S]*Height: (\d+))"));
    return std::pair{std::stoi(m[1]) + std::stoi(m[3]) / 2, std::stoi(m[2]) + std::stoi(m[4]) / 2};
  };
  const auto [from_x, from_y] = middle(source_id);
  const auto [to_x, to_y] = middle(target_id);
  const auto move = [](int x, int y) {
    run_command("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
  };
  move(from_x, from_y);
  std::this_thread::sleep_for(200ms);
  run_command("xdotool mousedown 1");
  for (int step = 1; step <= 20; ++step) {
    move(from_x + (to_x - from_x) * step / 20, from_y + (to_y - from_y) * step / 20);
    std::this_thread::sleep_for(40ms);
  }
  std::this_thread::sleep_for(300ms);
  if (pass_over) {
    for (int step = 1; step <= 10; ++step) {
      move(to_x + (from_x - to_x) * step / 10, to_y + (from_y - to_y) * step / 10);
      std::this_thread::sleep_for(40ms);
    }
    std::this_thread::sleep_for(300ms);
  }
  run_command("xdotool mouseup 1");
}

std::string start_drag_source(std::unique_ptr<AppProcess>& source, std::vector<std::string> paths) {
  source =
      std::make_unique<AppProcess>(ZORVA_DRAG_SOURCE_BINARY, std::vector<std::string>{}, nullptr, std::move(paths));
  std::string id;
  for (int i = 0; i < 100 && id.empty(); ++i) {
    id = run_command("xdotool search --onlyvisible --name '^drag source$' | head -n1");
    std::this_thread::sleep_for(50ms);
  }
  if (!id.empty()) run_command("xdotool windowmove --sync " + id + " 0 0");
  return id;
}

}  // namespace zorva::test
