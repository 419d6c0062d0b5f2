#include "shell/gtk/scheme_transport.h"

#include <cstring>

#include "common/huge_pages.h"
#include "ipc/json_writer.h"
#include "ipc/payload.h"
#include "shell/linux/glib_ptr.h"
#include "shell/linux/main_thread.h"

namespace zorva::shell::gtk {

using namespace linux_desktop;  // the GLib layer this backend builds on
namespace {

const char* content_type(ipc::Answer::Form form) {
  switch (form) {
    case ipc::Answer::Form::raw_bytes: return "application/octet-stream";
    case ipc::Answer::Form::byte_list: return "application/x-zorva-byte-list";
    case ipc::Answer::Form::json: break;
  }
  return "application/json";
}

constexpr const char* kBulkType = "application/x-zorva-bulk";

void finish(WebKitURISchemeRequest* request, const std::string& origin, ipc::Answer answer, bool parked = false) {
  // Hand the answer's buffer to the stream without copying it.
  auto* body = new std::string(std::move(answer.body));
  const GLibPtr<GBytes, g_bytes_unref> bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body));
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), answer.ok ? 200 : 400, nullptr);
  const char* type = parked ? kBulkType : content_type(answer.form);
  webkit_uri_scheme_response_set_content_type(response.get(), type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  if (!origin.empty()) soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The engine takes responses on the main thread only; a command that answers
// later may do so from another thread.
void answer_on_main_thread(GObjectPtr<WebKitURISchemeRequest> request, std::string origin, const std::string& webview,
                           ipc::Answer answer, BulkServer* bulk) {
  const bool parked = park_if_large(bulk, origin, webview, answer);
  on_main_thread([request = std::move(request), origin = std::move(origin), answer = std::move(answer),
                  parked]() mutable { finish(request.get(), origin, std::move(answer), parked); });
}

// The whole body, read at once (it is in memory already), with room for the
// JSON reader's padding past its end.
std::string read_body(WebKitURISchemeRequest* request, SoupMessageHeaders* headers) {
  std::string data;
  const goffset length = headers ? soup_message_headers_get_content_length(headers) : 0;
  if (length > 0) {
    data.reserve(static_cast<std::size_t>(length) + 64);
    prefer_huge_pages(data.data(), data.capacity());
  }
  if (const GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request)); body) {
    char chunk[64 * 1024];
    gssize got;
    while ((got = g_input_stream_read(body.get(), chunk, sizeof chunk, nullptr, nullptr)) > 0)
      data.append(chunk, static_cast<std::size_t>(got));
  }
  data.reserve(data.size() + 64);
  return data;
}

std::vector<ipc::Header> request_headers(SoupMessageHeaders* headers) {
  std::vector<ipc::Header> out;
  if (!headers) return out;
  soup_message_headers_foreach(
      headers,
      [](const char* name, const char* value, gpointer list) {
        static_cast<std::vector<ipc::Header>*>(list)->push_back({name, value});
      },
      &out);
  return out;
}

// The descriptor of byte members that follow the JSON (see page/transport.js),
// from the request's query; empty when there is none.
std::string byte_member_descriptor(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* query = uri ? std::strchr(uri, '?') : nullptr;
  if (!query) return {};
  const GLibPtr<GHashTable, g_hash_table_unref> fields(
      g_uri_parse_params(query + 1, -1, "&", G_URI_PARAMS_NONE, nullptr));
  const char* descriptor = fields ? static_cast<const char*>(g_hash_table_lookup(fields.get(), "bytes")) : nullptr;
  return descriptor ? descriptor : "";
}

}  // namespace

SchemeTransport::SchemeTransport(WebKitWebContext* context, Router& router, WindowOf window_of)
    : router_(router), window_of_(std::move(window_of)), bulk_(BulkServer::start()) {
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
  const char* origin_header = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  const std::string origin = origin_header ? origin_header : "";
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string* window = window_of_(webkit_uri_scheme_request_get_web_view(request));

  // Only calls made with fetch from a page of one of our windows are served;
  // a navigation or a subresource load of this scheme gets nothing.
  if (!window || !method || std::strcmp(method, "POST") != 0 || origin.empty()) {
    const GLibPtr<GError, g_error_free> error(
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not a page call"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }

  ipc::Call call;
  const char* path = webkit_uri_scheme_request_get_path(request);
  const GLibPtr<char, g_free> name(g_uri_unescape_string(path && *path == '/' ? path + 1 : "", nullptr));
  call.name = name ? name.get() : "";
  call.webview_label = *window;
  call.origin = origin;
  call.headers = request_headers(headers);
  const char* type = headers ? soup_message_headers_get_content_type(headers, nullptr) : nullptr;
  call.payload.kind = type && std::strcmp(type, "application/octet-stream") == 0 ? ipc::Payload::Kind::raw_bytes
                                                                                 : ipc::Payload::Kind::json;
  call.payload.data = read_body(request, headers);
  // A foreign page is refused by the router whatever it sent.
  if (const std::string descriptor = byte_member_descriptor(request);
      !descriptor.empty() && router_.access().is_local(origin)) {
    if (auto split = ipc::attach_byte_members(call.payload, descriptor); !split) {
      finish(request, origin, {false, json::quoted(split.error().text), ipc::Answer::Form::json});
      return;
    }
  }
  call.responder = ipc::Responder(
      [request = retain(request), origin, webview = *window, bulk = bulk_.get()](ipc::Answer answer) mutable {
        answer_on_main_thread(std::move(request), origin, webview, std::move(answer), bulk);
      });
  router_.route(std::move(call));
}

}  // namespace zorva::shell::gtk
