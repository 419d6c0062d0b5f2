#pragma once
// The fetch path of the call transport, apart from the engine: the page calls
// with fetch(POST) on the call scheme, zorva://localhost/<command>. The
// engine's backend hands each request over as an EngineRequest; the call goes
// to the router, and its answer comes back as an EngineResponse. The Origin
// header names the calling frame and cannot be forged by the page; failures
// travel as status 400 with a JSON body.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calls/call.h"
#include "shell/router.h"
#include "shell/transport/parking.h"

namespace zorva::shell::transport {

struct EngineRequest {
  std::string method;
  std::string origin;                  // the Origin header; empty when there is none
  std::optional<calls::PageRef> page;  // the document the calling view shows; none: a view not of ours
  std::string path;                    // the URL's path, percent-encoded: "/<command>"
  std::string query;                   // after "?", percent-encoded; empty when none
  std::vector<calls::Header> headers;
  std::string content_type;  // without parameters
  std::string body;          // with room for the JSON reader's padding past its end
};

struct EngineResponse {
  int status = 200;
  std::string_view content_type;
  std::string allow_origin;  // for Access-Control-Allow-Origin; empty: none
  std::string body;
};

// Only calls made with fetch from a page of one of our windows are served; a
// navigation or a subresource load of the scheme is not a page call, and the
// backend fails it with the engine's own error.
bool is_page_call(const EngineRequest& request);

// The answer to a page call that is turned away whatever it carries (a
// command that does not exist or that its page may not call), or nothing:
// asked before the backend reads the request's body, so a refused caller's
// body is never read.
std::optional<EngineResponse> refuse_before_body(const Router& router, const EngineRequest& request);

// Routes a page call. `finish` gets the answer once, on whatever thread the
// command answered; the backend takes it to where its engine wants it.
void serve_fetch_call(Router& router, AnswerParking* parking, EngineRequest request,
                      std::move_only_function<void(EngineResponse)> finish);

}  // namespace zorva::shell::transport
