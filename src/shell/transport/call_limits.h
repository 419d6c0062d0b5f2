#pragma once
// The bounds the page's transport (page_scripts/transport.js) and the shell share,
// written once: the page script gets them from here when it is made
// (page_script.h), so the two sides cannot drift apart.

#include <cstddef>

namespace zorva::shell::transport {

// At most this many calls in one message, so that routing one never holds
// the main thread for long.
inline constexpr std::size_t kMostCallsInABatch = 256;
// A batch closes once it holds this many bytes of calls: a page that makes
// hundreds of large calls in one turn never builds one message of hundreds
// of MiB.
inline constexpr std::size_t kBatchCloseBytes = std::size_t{1} << 20;
// A call larger than this travels alone over the fetch path, whose body the
// engine hands over as bytes.
inline constexpr std::size_t kLargestMessageCall = 64 * 1024;

// The largest call message, origin and text, that a page's process sends
// (gtk/web_process/calls_extension.cpp) and the shell reads.
inline constexpr std::size_t kMostCallMessage = 2 * 1024 * 1024;
// The fullest batch (just under the closing size, then one more call of the
// largest size, with its framing) fits in one call message.
static_assert(kBatchCloseBytes + kLargestMessageCall + 4096 <= kMostCallMessage);

}  // namespace zorva::shell::transport
