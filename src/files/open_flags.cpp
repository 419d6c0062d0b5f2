/*
 * Builds and checks open(2) flags from two independent sources. The named options yield the
 * access, creation and truncation bits, while a custom number passes through unchanged if it holds
 * nothing but bits from kHarmless. Neither function opens a file or combines its result with the
 * other's.
 */
#include "files/open_flags.h"

#include <fcntl.h>

#include <array>
#include <bit>
#include <limits>
#include <string>
#include <utility>

namespace zorva::files {
namespace {

constexpr int kHarmless = O_NOATIME | O_SYNC | O_DSYNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Names of the flags a page might try, for the error.
constexpr std::array<std::pair<int, const char*>, 10> kNamed{{
    {O_WRONLY, "O_WRONLY"},
    {O_RDWR, "O_RDWR"},
    {O_CREAT, "O_CREAT"},
    {O_EXCL, "O_EXCL"},
    {O_NOCTTY, "O_NOCTTY"},
    {O_TRUNC, "O_TRUNC"},
    {O_APPEND, "O_APPEND"},
    {O_DIRECTORY, "O_DIRECTORY"},
    {O_PATH, "O_PATH"},
    {O_TMPFILE & ~O_DIRECTORY, "O_TMPFILE"},
}};

std::string flag_name(int bit) {
  for (const auto& [flag, name] : kNamed)
    if (flag == bit) return name;
  return "0x" + [bit] {
    constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Digits come out lowest first, so each goes in at the front. The unsigned type makes the
    // shift bring in zeros, which ends the loop even for the top bit.
    for (unsigned value = static_cast<unsigned>(bit); value; value >>= 4) hex.insert(hex.begin(), kHex[value & 15]);
    return hex;
  }();
}

}  // namespace

Result<int> custom_open_flags(std::int64_t custom) {
  // The range test has to precede the cast: 4294967296 would narrow to 0 and pass as no flags.
  if (custom < std::numeric_limits<int>::min() || custom > std::numeric_limits<int>::max())
    return fail("customFlags " + std::to_string(custom) + " does not fit an int");
  // Only the lowest refused bit is named: O_WRONLY | O_CREAT is reported as O_WRONLY.
  if (const int refused = static_cast<int>(custom) & ~kHarmless; refused != 0)
    return fail("customFlags may not hold " + flag_name(1 << std::countr_zero(static_cast<unsigned>(refused))) +
                ": access, creation and truncation come from the named options, and only O_NOATIME, O_SYNC, "
                "O_DSYNC, O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC may be added");
  return static_cast<int>(custom);
}

std::expected<int, int> open_flags(const OpenOptions& o) {
  const bool writes = o.write || o.append;
  if ((!o.read && !writes) || ((o.truncate || o.create || o.create_new) && !writes)) return std::unexpected(EINVAL);
  // The access mode is a value, not a set of bits: O_RDONLY is 0, so or-ing it with O_WRONLY would
  // lose the read access.
  int flags = o.read && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  if (o.append) flags |= O_APPEND;
  if (o.truncate) flags |= O_TRUNC;
  // create_new wins over create; O_EXCL makes the open fail with EEXIST if the name is taken.
  if (o.create_new) {
    flags |= O_CREAT | O_EXCL;
  } else if (o.create) {
    flags |= O_CREAT;
  }
  return flags;
}

}  // namespace zorva::files
