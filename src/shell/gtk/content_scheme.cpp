#include "shell/gtk/content_scheme.h"

#include <gio/gunixinputstream.h>

#include <cstring>
#include <string_view>

#include "shell/content_address.h"
#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on
namespace {

void respond_with(WebKitURISchemeRequest* request, int status, GInputStream* stream, gint64 size,
                  std::string_view type) {
  const GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream, size));
  const std::string content_type(type);
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void respond(WebKitURISchemeRequest* request, int status, std::string bytes, std::string_view type) {
  const BytesPtr data = bytes_owning(std::move(bytes));
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(data.get()));
  respond_with(request, status, stream.get(), static_cast<gint64>(g_bytes_get_size(data.get())), type);
}

}  // namespace

ContentScheme::ContentScheme(WebKitWebContext* context, std::string folder) : folder_(std::move(folder)) {
  const std::string scheme(kContentScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, this, nullptr);
  // A secure context, like an https page: the page gets the same web APIs.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        scheme.c_str());
}

void ContentScheme::on_request(WebKitURISchemeRequest* request, gpointer self) {
  guarded([&] { static_cast<const ContentScheme*>(self)->handle(request); });
}

void ContentScheme::handle(WebKitURISchemeRequest* request) const {
  const GLibPtr<GUri, g_uri_unref> uri(
      g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr));
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const bool readable = !method || std::strcmp(method, "GET") == 0 || std::strcmp(method, "HEAD") == 0;
  // Host names are compared without case, as everywhere else.
  const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
  if (!uri || !readable || !host || g_ascii_strcasecmp(host, std::string(kContentHost).c_str()) != 0)
    return respond(request, 404, "not found", "text/plain; charset=utf-8");
  auto file = open_page_file(folder_, g_uri_get_path(uri.get()));
  if (!file) return respond(request, 404, "not found", "text/plain; charset=utf-8");
  // The engine reads the stream as it goes; GIO reads a regular file's
  // stream on its worker threads, so a large file never holds the main loop.
  const GObjectPtr<GInputStream> stream(g_unix_input_stream_new(file->fd.release(), TRUE));
  respond_with(request, 200, stream.get(), static_cast<gint64>(file->size), file->mime_type);
}

}  // namespace zorva::shell::gtk
