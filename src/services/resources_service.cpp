/*
 * Closes one handle for the calling page by asking the shared table under that page's own id, and
 * passes the table's outcome on as the reply.
 */
#include "services/resources_service.h"

#include <limits>

#include "common/try.h"

namespace zorva::services {

ipc::Service resources_service() {
  return {"resources",
          {
              {"close", ipc::Answer::Form::json,
               [](ipc::Request& request) -> ipc::Reply {
                 ZORVA_TRY(const std::int64_t rid, request.args.integer("rid"));
                 if (!request.context.resources) return fail("this page holds no resources");
                 // Checked while still 64 bits wide, since the cast below could turn an
                 // out-of-range number into that of another handle.
                 if (rid < 0 || rid > std::numeric_limits<ipc::ResourceId>::max())
                   return fail(ipc::resource_not_open(rid));
                 return ipc::json_null(
                     request.context.resources->close(request.context.page, static_cast<ipc::ResourceId>(rid)));
               }},
          }};
}

}  // namespace zorva::services
