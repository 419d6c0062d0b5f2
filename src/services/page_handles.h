#pragma once
// The services' side of the resource table: keeping a new resource as a
// handle of the calling page, and finding one of the page's handles as the
// kind a command needs.

#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"
#include "calls/command.h"

namespace zorva::services {

// The new handle's number.
inline Result<calls::ResourceId> keep_for_page(calls::Request& request, std::unique_ptr<calls::Resource> resource) {
  if (!request.context.resources) return fail("this page cannot hold resources");
  return request.context.resources->add(request.context.page, std::move(resource));
}

// The page's handle `rid`, which must be a T (`what` names it in the failure).
template <typename T>
Result<std::shared_ptr<T>> page_handle(calls::Request& request, std::int64_t rid, std::string_view what) {
  if (!request.context.resources || rid < 0 || rid > std::numeric_limits<calls::ResourceId>::max())
    return fail(calls::resource_not_open(rid));
  auto resource = request.context.resources->get(request.context.page, static_cast<calls::ResourceId>(rid));
  if (!resource) return std::unexpected(resource.error());
  auto typed = std::dynamic_pointer_cast<T>(*resource);
  if (!typed) return fail("resource id " + std::to_string(rid) + " is not " + std::string(what));
  return typed;
}

}  // namespace zorva::services
