#include "shell/gtk/scheme_transport.h"

#include <cstring>

#include "common/huge_pages.h"
#include "shell/linux/glib_ptr.h"
#include "shell/linux/main_thread.h"
#include "shell/transport/fetch_call.h"
#include "shell/transport/top_document.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on
namespace {

void finish(WebKitURISchemeRequest* request, transport::EngineResponse answer) {
  // Hand the answer's buffer to the stream without copying it.
  const BytesPtr bytes = bytes_owning(std::move(answer.body));
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  const std::string type(answer.content_type);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  if (!answer.allow_origin.empty())
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", answer.allow_origin.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The whole body, read at once (it is in memory already) straight into the
// call's buffer, with room for the JSON reader's padding past its end. The
// buffer is not cleared first: the stream overwrites what it keeps.
std::string read_body(WebKitURISchemeRequest* request, SoupMessageHeaders* headers) {
  constexpr std::size_t kPadding = 64;
  std::string data;
  const GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  if (!body) return data;
  const goffset length = headers ? soup_message_headers_get_content_length(headers) : 0;
  std::size_t room = length > 0 ? static_cast<std::size_t>(length) : 64 * 1024;
  data.reserve(room + kPadding);
  prefer_huge_pages(data.data(), data.capacity());
  for (;;) {
    gsize got = 0;
    const std::size_t had = data.size();
    data.resize_and_overwrite(had + room, [&](char* buffer, std::size_t) {
      g_input_stream_read_all(body.get(), buffer + had, room, &got, nullptr, nullptr);
      return had + got;
    });
    if (got < room) break;
    room = data.size();  // longer than it said: grow by doubling
  }
  data.reserve(data.size() + kPadding);
  return data;
}

std::vector<calls::Header> request_headers(SoupMessageHeaders* headers) {
  std::vector<calls::Header> out;
  if (!headers) return out;
  soup_message_headers_foreach(
      headers,
      [](const char* name, const char* value, gpointer list) {
        static_cast<std::vector<calls::Header>*>(list)->push_back({name, value});
      },
      &out);
  return out;
}

}  // namespace

SchemeTransport::SchemeTransport(WebKitWebContext* context, Router& router, const calls::PageSessions& sessions,
                                 PageOf page_of)
    : router_(router), page_of_(std::move(page_of)), bulk_(BulkServer::start(BulkServer::kLifetime, &sessions)) {
  webkit_web_context_register_uri_scheme(context, kTransportScheme, on_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kTransportScheme);
  // An https page may call the transport without a mixed-content block.
  webkit_security_manager_register_uri_scheme_as_secure(security, kTransportScheme);
}

void SchemeTransport::on_request(WebKitURISchemeRequest* request, gpointer self) {
  guarded([&] { static_cast<SchemeTransport*>(self)->handle(request); });
}

void SchemeTransport::handle(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* query = uri ? std::strchr(uri, '?') : nullptr;
  const char* type = headers ? soup_message_headers_get_content_type(headers, nullptr) : nullptr;
  transport::EngineRequest call{
      .method = method ? method : "",
      .origin = origin ? origin : "",
      .page = page_of_(webkit_uri_scheme_request_get_web_view(request)),
      .path = path ? path : "",
      .query = query ? query + 1 : "",
      .headers = {},
      .content_type = type ? type : "",
      .body = {},
  };
  if (!transport::is_page_call(call)) {
    const ErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not a page call"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // Under a top document of another origin no frame speaks for the app.
  if (!transport::is_local_top(router_.access(),
                               webkit_web_view_get_uri(webkit_uri_scheme_request_get_web_view(request))))
    call.origin = "null";
  // Who calls and whether the command exists and is theirs is decided first:
  // a refused caller's body is never read.
  if (auto refused = transport::refuse_before_body(router_, call)) return finish(request, std::move(*refused));
  call.headers = request_headers(headers);
  call.body = read_body(request, headers);
  // The engine takes responses on the main thread only; a command that
  // answers later may do so from another thread.
  transport::serve_fetch_call(router_, bulk_.get(), std::move(call),
                              [request = retain(request)](transport::EngineResponse answer) mutable {
                                on_main_thread([request = std::move(request), answer = std::move(answer)]() mutable {
                                  finish(request.get(), std::move(answer));
                                });
                              });
}

}  // namespace zorva::shell::gtk
