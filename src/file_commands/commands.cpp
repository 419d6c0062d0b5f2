#include "file_commands/commands.h"

#include "file_commands/encode.h"
#include "common/try.h"
#include "files/file_ops.h"
#include "files/file_url.h"
#include "files/read_dir.h"
#include "watch/watch_directory.h"

namespace zorva::file_commands {
namespace {

using calls::Reply, calls::Request;

// A command whose one argument is the text `path`: runs `operation` on it and
// encodes the result with `encode`.
template <auto operation, auto encode>
Reply on_path(Request& request) {
  ZORVA_TRY(const std::string path, request.args.text("path"));
  return encode(operation(path));
}

Result<std::string> listing(const Result<std::vector<files::FileEntry>>& entries) {
  if (!entries) return std::unexpected(entries.error());
  return encode(*entries);
}

Result<std::string> content(Result<files::FileContent>&& file) {
  if (!file) return std::unexpected(file.error());
  return std::move(file->bytes);
}

Reply write_file(Request& request) {
  ZORVA_TRY(const std::string path, request.args.text("path"));
  ZORVA_TRY(const auto bytes, request.args.byte_view("content"));
  return calls::json_null(files::write_file(path, bytes));
}

Reply rename_path(Request& request) {
  ZORVA_TRY(const std::string from, request.args.text("from"));
  ZORVA_TRY(const std::string to, request.args.text("to"));
  return calls::json_null(files::rename_path(from, to));
}

// A watch belongs to the document that started it and ends with it.
struct WatchResource final : calls::Resource {
  explicit WatchResource(watch::WatchHandle handle) : handle(std::move(handle)) {}
  watch::WatchHandle handle;
};

Reply watch_directory(Request& request) {
  // The application handle comes from the calling web view, never from the payload.
  ZORVA_TRY(const std::string path, request.args.text("path", calls::kWantedString));
  ZORVA_TRY(watch::WatchHandle watch, watch::watch_directory(request.context.app, path));
  if (request.context.resources) {
    // A document that ended while the watch was set up takes it with it.
    ZORVA_TRY_VOID(
        request.context.resources->add(request.context.page, std::make_unique<WatchResource>(std::move(watch))));
  } else {
    watch.keep_until_exit();  // no page to follow: it lasts as long as the process
  }
  return std::string("null");
}

}  // namespace

std::vector<calls::Command> own_commands() {
  using Form = calls::Answer::Form;
  // Every one of them touches the file system: they run on the page's file
  // worker, one at a time in the order the page called them.
  constexpr auto worker = calls::Command::Runs::file_worker;
  return {
      {"read_dir", Form::json, on_path<files::read_dir, listing>, worker},
      // File content goes as bytes; the page still receives an Array of numbers.
      {"read_file", Form::byte_list, on_path<files::read_file, content>, worker},
      {"write_file", Form::json, write_file, worker},
      {"delete_path", Form::json, on_path<files::delete_path, calls::json_null>, worker},
      {"rename_path", Form::json, rename_path, worker},
      {"create_directory", Form::json, on_path<files::create_directory, calls::json_null>, worker},
      {"get_file_url", Form::json, on_path<files::get_file_url, calls::json_string>, worker},
      {"watch_directory", Form::json, watch_directory, worker},
  };
}

}  // namespace zorva::file_commands
