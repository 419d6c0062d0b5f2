#include "app/icon.h"

#include <algorithm>

namespace zorva {
namespace {

constexpr int kSize = 1024;
constexpr std::uint8_t kGround[4] = {26, 23, 20, 255};
constexpr std::uint8_t kMark[4] = {249, 249, 249, 255};

// The mark is a broad "Z": two bars joined by a slanted band.
constexpr int kLeft = 180, kRight = 843;  // columns [kLeft, kRight)
constexpr int kTop = 330, kBottom = 653;  // rows [kTop, kBottom)
constexpr int kBar = 90;                  // bar height
constexpr int kBand = 200;                // horizontal width of the slanted band

// Columns of the mark in one row, as [first, last) spans.
std::pair<int, int> mark_span(int row) {
  if (row < kTop || row >= kBottom) return {0, 0};
  if (row < kTop + kBar || row >= kBottom - kBar) return {kLeft, kRight};
  // Between the bars the band runs from the top bar's right end down to the
  // bottom bar's left end.
  const double t = double(row - (kTop + kBar)) / double((kBottom - kBar) - (kTop + kBar));
  const int right = kRight - int(t * double(kRight - kLeft - kBand));
  return {right - kBand, right};
}

}  // namespace

// Row by row from two ready rows, ground and mark: a start-up cost of a
// fraction of a millisecond instead of a pixel-by-pixel millisecond or two.
shell::Icon make_default_icon() {
  constexpr std::size_t kRowBytes = std::size_t(kSize) * 4;
  std::vector<std::uint8_t> ground(kRowBytes), mark(kRowBytes);
  for (std::size_t at = 0; at < kRowBytes; at += 4) {
    std::copy_n(kGround, 4, &ground[at]);
    std::copy_n(kMark, 4, &mark[at]);
  }
  shell::Icon icon{kSize, kSize, std::vector<std::uint8_t>(kRowBytes * kSize)};
  for (int row = 0; row < kSize; ++row) {
    std::uint8_t* line = icon.rgba.data() + std::size_t(row) * kRowBytes;
    std::copy_n(ground.data(), kRowBytes, line);
    const auto [first, last] = mark_span(row);
    std::copy(mark.begin() + first * 4, mark.begin() + last * 4, line + first * 4);
  }
  return icon;
}

}  // namespace zorva
