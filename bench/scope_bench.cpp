// A path check against a run-time file scope that a long session has filled
// (10,000 chosen files and 1,000 chosen folders) against the same check with
// one chosen folder, measured in the same run; accepted and refused paths.

#include <chrono>
#include <cstdio>
#include <string>

#include "permissions/run_scope.h"
#include "support/temp_dir.h"

using zorva::permissions::RunScope;
using Clock = std::chrono::steady_clock;

namespace {

// Nanoseconds per check, the best of five rounds.
double ns_per_check(const RunScope& scope, const std::string& path, bool expected) {
  constexpr int kChecks = 100000;
  double best = 1e18;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < kChecks; ++i)
      if (bool(scope.check(path)) != expected) std::abort();
    best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kChecks);
  }
  return best;
}

}  // namespace

int main() {
  zorva::test::TempDir dir;
  const std::string chosen = dir / "project";
  zorva::test::make_dirs(chosen + "/src/deep");
  zorva::test::write_text(chosen + "/src/deep/main.cpp", "");
  zorva::test::make_dirs(dir / "elsewhere/inner");
  zorva::test::write_text(dir / "elsewhere/inner/secret.txt", "");

  RunScope small;
  small.allow_folder(chosen, true);

  RunScope large;
  // Most of a long session's choices do not exist any more, or never did.
  for (int i = 0; i < 10000; ++i) large.allow_file(dir / ("files/f" + std::to_string(i) + ".txt"));
  for (int i = 0; i < 999; ++i) large.allow_folder(dir / ("folders/d" + std::to_string(i)), i % 2 == 0);
  large.allow_folder(chosen, true);

  const std::string inside = chosen + "/src/deep/main.cpp";
  const std::string outside = dir / "elsewhere/inner/secret.txt";
  for (const auto& [what, path, expected] :
       {std::tuple{"accepted", inside, true}, std::tuple{"refused", outside, false}}) {
    const double one = ns_per_check(small, path, expected);
    const double many = ns_per_check(large, path, expected);
    std::printf("path check, %s: 10,000 files + 1,000 folders %.0f ns, one folder %.0f ns, ratio %.2f\n", what, many,
                one, many / one);
  }
}
