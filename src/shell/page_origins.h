#pragma once
// Which pages count as the application's own ("local"): the rules the access
// check applies to the origin of the calling frame, in order, and the
// web-process module to the frames it gives the call function.

#include <string>
#include <string_view>
#include <vector>

namespace zorva::shell {

struct PageOrigins {
  std::string content_scheme;               // the shell's own page scheme, with host "localhost"
  std::string start_origin;                 // scheme://host[:port] of the build's start address
  std::vector<std::string> custom_schemes;  // schemes the application registered as custom protocols
};

// Local when the origin is the content address (content scheme, host
// "localhost"), or has the start address's scheme, host and port, or a
// registered custom scheme; everything else is remote. `origin` is the
// serialized form scheme://host[:port] that the engine sends.
bool is_local_origin(const PageOrigins& origins, std::string_view origin);

}  // namespace zorva::shell
