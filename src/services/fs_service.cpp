#include "services/fs_service.h"

#include <algorithm>
#include <limits>

#include "common/text.h"
#include "ipc/page_limits.h"
#include "common/try.h"
#include "services/app_link.h"
#include "services/fs_operations.h"
#include "services/fs_path.h"
#include "services/json_options.h"
#include "services/page_handles.h"
#include "services/posix_path.h"

namespace zorva::services {
namespace {

using ipc::Reply, ipc::Request;

struct Fs {
  std::shared_ptr<const shell::AppLink> link;
  std::shared_ptr<const shell::ChosenPaths> scope;
};

std::unexpected<Error> invalid_args(std::string_view key, std::string_view command, std::string_view detail) {
  return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
              "`: " + std::string(detail));
}

// The call's `options` object (absent: every member at its default).
Result<JsonOptions> read_options(Request& request, std::string_view command) {
  ZORVA_TRY(const auto json, request.args.json_value("options"));
  auto options = JsonOptions::parse(json);
  if (!options) return invalid_args("options", command, options.error().text);
  return options;
}

Result<std::optional<BaseDirectory>> base_of(const JsonOptions& options, std::string_view member,
                                             std::string_view command) {
  auto number = options.integer(member);
  if (!number) return invalid_args("options", command, number.error().text);
  if (!*number) return std::optional<BaseDirectory>();
  auto base = base_directory(**number);
  if (!base) return invalid_args("options", command, base.error().text);
  return std::optional(*base);
}

// A path argument as the command uses it: read from its text (a URL or a
// path, no "..", no NUL), taken relative to its base folder, then checked
// against the scope, its last name as `last` says. Nothing touches the disk
// before the check.
Result<FsPath> scoped(const Fs& fs, std::string_view text, std::optional<BaseDirectory> base, std::string_view key,
                      std::string_view command, shell::LastName last = shell::LastName::follow) {
  auto path = path_from_argument(text);
  if (!path) return invalid_args(key, command, path.error().text);
  std::string resolved = *path;
  if (base) {
    // On the page's file worker: only the environment, fixed at start, is read.
    ZORVA_TRY(shell::App * app, running_app(*fs.link));
    ZORVA_TRY(resolved, resolve_against(*path, base, folder_sources(app->environment())));
  }
  ZORVA_TRY(RootedPath rooted, fs.scope->check(resolved, last));
  return FsPath{std::move(rooted), std::move(resolved)};
}

// The usual shape: `path` and `options` with `baseDir`.
Result<FsPath> path_argument(const Fs& fs, Request& request, const JsonOptions& options, std::string_view command,
                             shell::LastName last) {
  ZORVA_TRY(const std::string text, request.args.text("path"));
  ZORVA_TRY(const auto base, base_of(options, "baseDir", command));
  return scoped(fs, text, base, "path", command, last);
}

// An open file or line reader, kept for the page within its limit.
Result<std::string> add_handle(Request& request, std::unique_ptr<ipc::Resource> resource) {
  if (!request.context.resources) return fail("this page cannot hold resources");
  ZORVA_TRY(const ipc::ResourceId rid,
            request.context.resources->add_within(request.context.webview, std::move(resource), ipc::kOpenFilesLimit));
  return std::to_string(rid);
}

// A command over one path: `operation(path, options)` answers. Commands that
// change the entry itself take its last name as it is (`last`): a link is
// removed or made as a link, never through it.
ipc::Command on_path(const std::shared_ptr<Fs>& fs, std::string_view name, ipc::Answer::Form form,
                     std::function<Result<std::string>(Request&, const FsPath&, const JsonOptions&)> operation,
                     shell::LastName last = shell::LastName::follow) {
  return {name, form,
          [fs, name, last, operation = std::move(operation)](Request& request) -> Reply {
            ZORVA_TRY(const JsonOptions options, read_options(request, name));
            ZORVA_TRY(const FsPath path, path_argument(*fs, request, options, name, last));
            return operation(request, path, options);
          },
          ipc::Command::Runs::file_worker};
}

// An options header is used only when it is plain visible ASCII (or tabs)
// and parses; anything else is ignored.
WriteOptions write_options(std::optional<std::string_view> header, std::optional<BaseDirectory>& base) {
  WriteOptions options;
  if (!header || !std::ranges::all_of(*header, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e); }))
    return options;
  auto parsed = JsonOptions::parse(std::string(*header));
  if (!parsed) return options;
  const auto flag = [&](std::string_view name, bool fallback) {
    return parsed->flag(name, fallback).value_or(fallback);
  };
  options.append = flag("append", false);
  options.create = flag("create", true);
  options.create_new = flag("createNew", false);
  if (auto mode = parsed->integer("mode"); mode && *mode) options.mode = static_cast<unsigned>(**mode);
  if (auto number = parsed->integer("baseDir"); number && *number) {
    if (auto named = base_directory(**number)) base = *named;
  }
  return options;
}

Reply write_file(const Fs& fs, Request& request) {
  constexpr std::string_view command = "write_file";
  const auto body = request.args.raw_body();
  if (!body) return fail("unexpected invoke body");
  const auto header = request.context.header("path");
  if (!header) return fail("missing file path");
  const auto text = percent_decode(*header);
  if (!text || repair_utf8(*text) != *text) return fail("path is not a valid UTF-8");
  std::optional<BaseDirectory> base;
  const WriteOptions options = write_options(request.context.header("options"), base);
  ZORVA_TRY(const FsPath path, scoped(fs, *text, base, "path", command));
  return ipc::json_null(fs_write_file(path, *body, options));
}

// What a recursive removal asks of each entry below the folder: that the
// scope would admit it by itself ("forbidden path: <entry>" otherwise).
files::EntryCheck admitted_below(const Fs& fs, const FsPath& folder) {
  return [scope = fs.scope, canonical = folder.rooted.whole(),
          shown = folder.shown](std::string_view relative) -> Result<void> {
    if (scope->admits((canonical == "/" ? "" : canonical) + "/" + std::string(relative))) return {};
    return fail("forbidden path: " + shown + (shown.ends_with('/') ? "" : "/") + std::string(relative));
  };
}

// The next line of a reader. Answered from what the reader read ahead when
// it can; otherwise the page's file worker reads, so the main thread, where
// this runs when the page has no file work pending, never waits on the disk.
Reply next_line(Request& request) {
  ZORVA_TRY(const std::int64_t rid, request.args.integer("rid"));
  ZORVA_TRY(const auto handle, page_handle<LineReaderHandle>(request, rid, "a line reader"));
  // At the end the reader goes, and its handle with it.
  auto finish = [resources = request.context.resources, page = std::string(request.context.webview),
                 id = static_cast<ipc::ResourceId>(rid), handle](Result<std::string> line) {
    if (line && handle->reader.ended()) (void)resources->close(page, id);
    return line;
  };
  if (auto line = handle->reader.answer_from_buffer()) return finish(std::move(*line));
  if (!request.context.to_file_worker) return finish(handle->reader.next());
  auto later = std::make_shared<ipc::Deferred>(request.answer_later());
  request.context.to_file_worker([later, finish, handle] { later->finish(finish(handle->reader.next())); });
  return Reply::later();
}

}  // namespace

ipc::Service fs_service(std::shared_ptr<const shell::AppLink> link, std::shared_ptr<const shell::ChosenPaths> scope) {
  using Form = ipc::Answer::Form;
  auto fs = std::make_shared<Fs>(Fs{std::move(link), std::move(scope)});
  const auto flag = [](const JsonOptions& options, std::string_view name, std::string_view command,
                       bool fallback) -> Result<bool> {
    auto value = options.flag(name, fallback);
    if (!value) return invalid_args("options", command, value.error().text);
    return value;
  };
  const auto mode = [](const JsonOptions& options, std::string_view command, unsigned fallback) -> Result<unsigned> {
    auto value = options.integer("mode");
    if (!value) return invalid_args("options", command, value.error().text);
    return *value ? static_cast<unsigned>(**value) : fallback;
  };
  return {
      "fs",
      {
          on_path(fs, "exists", Form::json,
                  [](Request&, const FsPath& path, const JsonOptions&) -> Result<std::string> {
                    return json_bool(fs_exists(path));
                  }),
          on_path(fs, "stat", Form::json,
                  [](Request&, const FsPath& path, const JsonOptions&) { return fs_stat(path); }),
          on_path(fs, "read_dir", Form::json,
                  [](Request&, const FsPath& path, const JsonOptions&) { return fs_read_dir(path); }),
          on_path(fs, "read_file", Form::raw_bytes,
                  [](Request&, const FsPath& path, const JsonOptions&) { return fs_read_file(path); }),
          on_path(fs, "read_text_file", Form::raw_bytes,
                  [](Request&, const FsPath& path, const JsonOptions&) { return fs_read_file(path); }),
          on_path(fs, "read_text_file_lines", Form::json,
                  [](Request& request, const FsPath& path, const JsonOptions&) -> Result<std::string> {
                    ZORVA_TRY(auto reader, fs_open_lines(path));
                    return add_handle(request, std::move(reader));
                  }),
          {"read_text_file_lines_next", Form::raw_bytes, next_line,
           // Mostly an answer from what the reader read ahead; reading goes to the worker.
           ipc::Command::Runs::file_quick},
          {"write_file", Form::json, [fs](Request& request) { return write_file(*fs, request); },
           ipc::Command::Runs::file_worker},
          on_path(fs, "open", Form::json,
                  [flag](Request& request, const FsPath& path, const JsonOptions& options) -> Result<std::string> {
                    constexpr std::string_view command = "open";
                    files::OpenOptions open;
                    ZORVA_TRY(open.read, flag(options, "read", command, false));
                    ZORVA_TRY(open.write, flag(options, "write", command, false));
                    ZORVA_TRY(open.append, flag(options, "append", command, false));
                    ZORVA_TRY(open.truncate, flag(options, "truncate", command, false));
                    ZORVA_TRY(open.create, flag(options, "create", command, false));
                    ZORVA_TRY(open.create_new, flag(options, "createNew", command, false));
                    if (!open.read && !open.write && !open.append) open.read = true;  // open(path) reads
                    auto mode = options.integer("mode");
                    auto custom = options.integer("customFlags");
                    if (!mode || !custom) return invalid_args("options", command, (!mode ? mode : custom).error().text);
                    auto custom_flags = files::custom_open_flags(custom->value_or(0));
                    if (!custom_flags) return invalid_args("options", command, custom_flags.error().text);
                    ZORVA_TRY(auto file, fs_open(path, open, mode->has_value() ? static_cast<unsigned>(**mode) : 0666,
                                                 *custom_flags));
                    return add_handle(request, std::move(file));
                  }),
          {"write", Form::json,
           [](Request& request) -> Reply {
             ZORVA_TRY(const std::int64_t rid, request.args.integer("rid"));
             ZORVA_TRY(const auto file, page_handle<OpenFile>(request, rid, "an open file"));
             ZORVA_TRY(const auto data, request.args.bytes("data"));
             ZORVA_TRY(const std::size_t wrote, file->write(data));
             return std::to_string(wrote);
           },
           ipc::Command::Runs::file_worker},
          on_path(
              fs, "mkdir", Form::json,
              [flag, mode](Request&, const FsPath& path, const JsonOptions& options) -> Result<std::string> {
                ZORVA_TRY(const bool recursive, flag(options, "recursive", "mkdir", false));
                ZORVA_TRY(const unsigned bits, mode(options, "mkdir", 0777));
                return ipc::json_null(fs_mkdir(path, recursive, bits));
              },
              shell::LastName::itself),
          on_path(
              fs, "remove", Form::json,
              [flag, fs](Request&, const FsPath& path, const JsonOptions& options) -> Result<std::string> {
                ZORVA_TRY(const bool recursive, flag(options, "recursive", "remove", false));
                return ipc::json_null(fs_remove(path, recursive, admitted_below(*fs, path)));
              },
              shell::LastName::itself),
          {"rename", Form::json,
           [fs](Request& request) -> Reply {
             constexpr std::string_view command = "rename";
             ZORVA_TRY(const JsonOptions options, read_options(request, command));
             ZORVA_TRY(const std::string old_text, request.args.text("oldPath"));
             ZORVA_TRY(const std::string new_text, request.args.text("newPath"));
             ZORVA_TRY(const auto old_base, base_of(options, "oldPathBaseDir", command));
             ZORVA_TRY(const auto new_base, base_of(options, "newPathBaseDir", command));
             // The old path's failure is reported before the new one's.
             ZORVA_TRY(const FsPath from, scoped(*fs, old_text, old_base, "oldPath", command, shell::LastName::itself));
             ZORVA_TRY(const FsPath to, scoped(*fs, new_text, new_base, "newPath", command, shell::LastName::itself));
             return ipc::json_null(fs_rename(from, to));
           },
           ipc::Command::Runs::file_worker},
      }};
}

}  // namespace zorva::services
