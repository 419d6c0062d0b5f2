/*
 * Lets a page close one of its handles by number, answering null on success and an error if the
 * handle is not open.
 */
#include "services/resources_service.h"

#include <limits>

#include "common/try.h"

namespace zorva::services {

calls::Service resources_service() {
  return {"resources",
          {
              {"close", calls::Answer::Form::json,
               [](calls::Request& request) -> calls::Reply {
                 ZORVA_TRY(const std::int64_t rid, request.args.integer("rid"));
                 if (!request.context.resources) return fail("this page holds no resources");
                 // Checked before the cast, which could otherwise turn an out-of-range number into
                 // that of another handle.
                 if (rid < 0 || rid > std::numeric_limits<calls::ResourceId>::max())
                   return fail(calls::resource_not_open(rid));
                 return calls::json_null(
                     request.context.resources->close(request.context.page, static_cast<calls::ResourceId>(rid)));
               }},
          }};
}

}  // namespace zorva::services
