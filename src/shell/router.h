#pragma once
// Routes each page call: "plugin:<service>|<command>" keys go through the
// access check to their service; bare names go to the command dispatcher.
// Main thread only.

#include <memory>
#include <vector>

#include "shell/builder.h"
#include "shell/context.h"

namespace zorva::shell {

class Router {
 public:
  Router(const Context& context, std::vector<std::unique_ptr<Service>> services,
         CommandDispatcher dispatcher, AppHandle app);

  // Answers the call, now or (for services that wait on the user) later.
  void route(Call call);

  // Whether a page of this origin counts as the application's own.
  bool is_local_origin(std::string_view origin) const;

  const std::vector<std::unique_ptr<Service>>& services() const { return services_; }

 private:
  const Context& context_;
  std::vector<std::unique_ptr<Service>> services_;
  CommandDispatcher dispatcher_;
  AppHandle app_;
  std::string local_origin_;
};

}  // namespace zorva::shell
