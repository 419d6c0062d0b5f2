#include "services/core_services.h"

#include "services/app_service.h"
#include "services/event_service.h"
#include "services/path_service.h"
#include "services/resources_service.h"
#include "services/webview_service.h"
#include "services/window_service.h"

namespace zorva::services {

std::vector<ipc::Service> core_services(shell::Builder& builder) {
  std::vector<ipc::Service> services;
  services.push_back(app_service(builder.app, *builder.events));
  services.push_back(event_service(*builder.events));
  services.push_back(path_service(builder.app));
  services.push_back(resources_service());
  services.push_back(webview_service(builder.app));
  services.push_back(window_service(builder.app));
  return services;
}

}  // namespace zorva::services
