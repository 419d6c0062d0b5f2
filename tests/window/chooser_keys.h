#pragma once
// Driving GTK's file chooser with keys, as a user would.

#include <chrono>
#include <string>
#include <thread>

#include "window/app_process.h"

namespace zorva::test {

// Types `path` into the chooser's location field (an open chooser's, opened
// with Ctrl+L; a save chooser's name field, emptied with Ctrl+A) and confirms it.
inline void choose(const std::string& path, const std::string& then = "Return", const std::string& field = "ctrl+l") {
  // The chooser is up, focused and settled (it selects a suggested name as it opens).
  std::string chooser;
  for (int i = 0; i < 200 && chooser.empty(); ++i) {
    chooser = run_command("xdotool search --onlyvisible --name '^(Open|Save|Pick)' 2>/dev/null | head -n1");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  run_command("xdotool windowactivate --sync " + chooser);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  run_command("xdotool key --clearmodifiers " + field);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  run_command("xdotool type --delay 5 '" + path + "'");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  run_command("xdotool key --clearmodifiers " + then);
}

}  // namespace zorva::test
