#pragma once
// The call protocol between the page's transport (page_scripts/transport.js) and the
// shell, whichever engine carries it: how answers are typed on the fetch
// path, and how they are lettered on the script-message path.

#include <functional>
#include <string>
#include <string_view>

#include "calls/call.h"

namespace zorva::shell::transport {

// Content types of a fetch call's answer, by the answer's form.
inline constexpr std::string_view kJsonType = "application/json";
inline constexpr std::string_view kBytesType = "application/octet-stream";
inline constexpr std::string_view kByteListType = "application/x-zorva-byte-list";
// An answer parked for a fetch of its own: JSON {url, list}.
inline constexpr std::string_view kParkedType = "application/x-zorva-bulk";

std::string_view content_type(calls::Answer::Form form);

// The reply to a script message: a kind letter, then the body.
//   j  success, JSON            e  failure, JSON
//   b  success, bytes (base64)  l  success, a byte list (base64)
//   B  success, bytes as such   L  success, a byte list as such
//   p  success, parked for a fetch of its own: JSON {url, list}
// A reply that is a message of its own carries bytes as they are (the
// web-process module hands the page an ArrayBuffer of them, and no text is
// made of them on either side); one among a batch's lines, as base64.
// `base64` encodes bytes; the engine's side has its own.
using Base64 = std::function<std::string(std::string_view bytes)>;
std::string reply_text(const calls::Answer& answer, bool parked, const Base64& base64);
// The reply that is a message of its own; takes the answer's body.
std::string lone_reply_text(calls::Answer&& answer, bool parked);

// The descriptor of byte members that follow a fetch call's JSON, from the
// request's query ("bytes=<descriptor>", percent-encoded); empty when none.
std::string byte_member_descriptor(std::string_view query);

}  // namespace zorva::shell::transport
