#include "services/core_services.h"

#include "services/app_service.h"
#include "services/event_service.h"
#include "services/path_service.h"
#include "services/resources_service.h"
#include "services/webview_service.h"
#include "services/window_service.h"

namespace zorva::services {

void add_core_services(shell::Builder& builder) {
  // The running application keeps the event hub for as long as it runs.
  builder
      .service([events = builder.events, launches = builder.launches](shell::App& app) {
        return app_service(app, *events, launches);
      })
      .service(event_service(*builder.events))
      .service([](shell::App& app) { return path_service(app.environment()); })
      .service(resources_service())
      .service(webview_service)
      .service(window_service);
}

}  // namespace zorva::services
