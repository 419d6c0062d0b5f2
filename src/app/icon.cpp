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

shell::Icon make_default_icon() {
  shell::Icon icon{kSize, kSize, std::vector<std::uint8_t>(std::size_t(kSize) * kSize * 4)};
  std::uint8_t* pixel = icon.rgba.data();
  for (int row = 0; row < kSize; ++row) {
    const auto [first, last] = mark_span(row);
    for (int column = 0; column < kSize; ++column, pixel += 4) {
      const bool mark = column >= first && column < last;
      std::copy_n(mark ? kMark : kGround, 4, pixel);
    }
  }
  return icon;
}

}  // namespace zorva
