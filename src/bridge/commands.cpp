/*
 * Gives the page its file commands: listing, reading, writing, deleting and renaming paths,
 * creating directories, building file URLs and watching a directory. Each handler takes its
 * arguments from the request by name, passes them to the files or watch code and turns the result
 * into a reply. ZORVA_TRY leaves a handler at the first failure, so later steps rely on the values
 * before them. The handlers keep no state of their own and are reached through the table at the
 * end.
 */
#include "bridge/commands.h"

#include "bridge/encode.h"
#include "common/try.h"
#include "files/file_ops.h"
#include "files/file_url.h"
#include "files/read_dir.h"
#include "watch/watch_directory.h"

namespace zorva::bridge {
namespace {

using ipc::Reply, ipc::Request;

Reply read_dir(Request& request) {
  ZORVA_TRY(const std::string path, request.args.text("path"));
  ZORVA_TRY(const auto entries, files::read_dir(path));
  return encode(entries);
}

Reply read_file(Request& request) {
  ZORVA_TRY(const std::string path, request.args.text("path"));
  ZORVA_TRY(files::FileContent content, files::read_file(path));
  // A member of a local is not moved implicitly on return; without std::move it would be passed on
  // as an lvalue.
  return std::move(content.bytes);
}

// Both arguments are read before the file is touched, so a malformed `content` leaves it as it
// was.
Reply write_file(Request& request) {
  ZORVA_TRY(const std::string path, request.args.text("path"));
  ZORVA_TRY(const auto content, request.args.bytes("content"));
  return ipc::json_null(files::write_file(path, content));
}

Reply delete_path(Request& request) {
  ZORVA_TRY(const std::string path, request.args.text("path"));
  return ipc::json_null(files::delete_path(path));
}

// The order decides which error the page sees: with both members missing, it names `from`.
Reply rename_path(Request& request) {
  ZORVA_TRY(const std::string from, request.args.text("from"));
  ZORVA_TRY(const std::string to, request.args.text("to"));
  return ipc::json_null(files::rename_path(from, to));
}

Reply create_directory(Request& request) {
  ZORVA_TRY(const std::string path, request.args.text("path"));
  return ipc::json_null(files::create_directory(path));
}

Reply get_file_url(Request& request) {
  ZORVA_TRY(const std::string path, request.args.text("path"));
  return ipc::json_string(files::get_file_url(path));
}

Reply watch_directory(Request& request) {
  // The application handle comes from the calling web view, never from the payload.
  ZORVA_TRY(const std::string path, request.args.text("path", ipc::kWantedString));
  // Success carries no data, so the page gets JSON null.
  return ipc::json_null(watch::watch_directory(request.context.app, path));
}

}  // namespace

// Each form must match what its handler returns: JSON text for Form::json, raw bytes for
// Form::byte_list.
std::vector<ipc::Command> own_commands() {
  using Form = ipc::Answer::Form;
  return {
      {"read_dir", Form::json, read_dir},
      // File content goes as bytes; the page still receives an Array of numbers.
      {"read_file", Form::byte_list, read_file},
      {"write_file", Form::json, write_file},
      {"delete_path", Form::json, delete_path},
      {"rename_path", Form::json, rename_path},
      {"create_directory", Form::json, create_directory},
      {"get_file_url", Form::json, get_file_url},
      {"watch_directory", Form::json, watch_directory},
  };
}

}  // namespace zorva::bridge
