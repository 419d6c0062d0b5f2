#include "shell/router.h"

#include <algorithm>

namespace zorva::shell {
namespace {
constexpr std::string_view kServicePrefix = "plugin:";
}

Router::Router(const Context& context, std::vector<std::unique_ptr<Service>> services,
               CommandDispatcher dispatcher, AppHandle app)
    : context_(context),
      services_(std::move(services)),
      dispatcher_(std::move(dispatcher)),
      app_(std::move(app)),
      local_origin_(context.start_url.origin()) {}

bool Router::is_local_origin(std::string_view origin) const { return origin == local_origin_; }

void Router::route(Call call) {
  const Caller caller{call.webview_label, call.webview_label, is_local_origin(call.origin)};
  const auto not_found = [&call] { call.responder.fail_text("Command " + call.name + " not found"); };

  if (!call.name.starts_with(kServicePrefix)) {
    // The program's own commands reach the file system without further checks,
    // so only the application's own pages may call them: a page of another
    // origin shown in the window, or a foreign frame inside it, is refused.
    if (!caller.local) {
      call.responder.fail_text("Command " + call.name + " not allowed by ACL");
      return;
    }
    if (!dispatcher_ || !dispatcher_(call, app_)) not_found();
    return;
  }

  if (auto allowed = check_access(context_.grant, call.name, caller); !allowed) {
    call.responder.fail_text(allowed.error().text);
    return;
  }
  const std::string_view key = std::string_view(call.name).substr(kServicePrefix.size());
  const auto bar = key.find('|');
  const std::string_view service_name = key.substr(0, bar);
  const std::string_view command = bar == std::string_view::npos ? "" : key.substr(bar + 1);
  const auto service = std::ranges::find_if(
      services_, [&](const auto& s) { return s->name() == service_name; });
  if (service == services_.end() || !(*service)->handle(command, call)) not_found();
}

}  // namespace zorva::shell
