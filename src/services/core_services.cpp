#include "services/core_services.h"

#include "services/event_service.h"

namespace zorva::services {

std::vector<ipc::Service> core_services(shell::Builder& builder) {
  std::vector<ipc::Service> services;
  services.push_back(event_service(*builder.events));
  return services;
}

}  // namespace zorva::services
