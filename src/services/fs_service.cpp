#include "services/fs_service.h"

#include <algorithm>
#include <limits>

#include "common/text.h"
#include "common/try.h"
#include "services/fs_operations.h"
#include "services/fs_path.h"
#include "services/json_options.h"
#include "services/page_handles.h"
#include "calls/json_writer.h"
#include "services/posix_path.h"
#include "services/stateful_command.h"

namespace zorva::services {
namespace {

using calls::Reply, calls::Request;

// What every file command reads: the application's environment, fixed at
// start, and the scope. Read from the page's file workers.
struct Fs {
  shell::Environment environment;
  std::shared_ptr<const shell::FileScope> scope;
  std::shared_ptr<shell::RememberedScope> memory;  // may be null: nothing is kept
};

Result<std::optional<BaseDirectory>> base_of(Request& request, const JsonOptions& options, std::string_view member) {
  auto number = options.integer(member);
  if (!number) return std::unexpected(request.args.invalid("options", number.error().text));
  if (!*number) return std::optional<BaseDirectory>();
  auto base = base_directory(**number);
  if (!base) return std::unexpected(request.args.invalid("options", base.error().text));
  return std::optional(*base);
}

// A path argument as the command uses it: read from its text (a URL or a
// path, no "..", no NUL), taken relative to its base folder, then checked
// against the scope, its last name as `last` says. Nothing touches the disk
// before the check.
Result<FsPath> scoped(const Fs& fs, Request& request, std::string_view text, std::optional<BaseDirectory> base,
                      std::string_view key, shell::LastName last = shell::LastName::follow) {
  auto path = path_from_argument(text);
  if (!path) return std::unexpected(request.args.invalid(key, path.error().text));
  std::string resolved = *path;
  if (base) {
    ZORVA_TRY(resolved, resolve_against(*path, base, folder_sources(fs.environment)));
  }
  ZORVA_TRY(RootedPath rooted, fs.scope->check(resolved, last));
  return FsPath{std::move(rooted), std::move(resolved)};
}

// An open file or line reader, kept for the page within its limit.
Result<std::string> add_handle(Request& request, std::unique_ptr<calls::Resource> resource) {
  if (!request.context.resources) return fail("this page cannot hold resources");
  ZORVA_TRY(const calls::ResourceId rid,
            request.context.resources->add_within(request.context.page, std::move(resource), kOpenFilesLimit));
  return std::to_string(rid);
}

Result<bool> flag(Request& request, const JsonOptions& options, std::string_view name, bool fallback) {
  auto value = options.flag(name, fallback);
  if (!value) return std::unexpected(request.args.invalid("options", value.error().text));
  return value;
}

// The commands over one path (`path`, and `options` with `baseDir`); see `on_path`.
using PathOperation = Result<std::string> (*)(Fs&, Request&, const FsPath&, const JsonOptions&);

Result<std::string> exists(Fs&, Request&, const FsPath& path, const JsonOptions&) {
  return json::boolean(fs_exists(path));
}

Result<std::string> stat(Fs&, Request&, const FsPath& path, const JsonOptions&) { return fs_stat(path); }

// With `metadata`, each entry's too, in the same pass and under the one
// scope check the folder had: a listing with sizes and times is one call.
Result<std::string> read_dir(Fs& fs, Request& request, const FsPath& path, const JsonOptions& options) {
  ZORVA_TRY(const bool metadata, flag(request, options, "metadata", false));
  return fs_read_dir(path, metadata ? fs.scope.get() : nullptr);
}

Result<std::string> read_file(Fs&, Request&, const FsPath& path, const JsonOptions&) { return fs_read_file(path); }

Result<std::string> read_text_file_lines(Fs&, Request& request, const FsPath& path, const JsonOptions&) {
  ZORVA_TRY(auto reader, fs_open_lines(path));
  return add_handle(request, std::move(reader));
}

Result<std::string> open(Fs&, Request& request, const FsPath& path, const JsonOptions& options) {
  files::OpenOptions open;
  ZORVA_TRY(open.read, flag(request, options, "read", false));
  ZORVA_TRY(open.write, flag(request, options, "write", false));
  ZORVA_TRY(open.append, flag(request, options, "append", false));
  ZORVA_TRY(open.truncate, flag(request, options, "truncate", false));
  ZORVA_TRY(open.create, flag(request, options, "create", false));
  ZORVA_TRY(open.create_new, flag(request, options, "createNew", false));
  if (!open.read && !open.write && !open.append) open.read = true;  // open(path) reads
  auto mode = options.integer("mode");
  auto custom = options.integer("customFlags");
  if (!mode || !custom) return std::unexpected(request.args.invalid("options", (!mode ? mode : custom).error().text));
  auto custom_flags = files::custom_open_flags(custom->value_or(0));
  if (!custom_flags) return std::unexpected(request.args.invalid("options", custom_flags.error().text));
  ZORVA_TRY(auto file, fs_open(path, open, mode->has_value() ? static_cast<unsigned>(**mode) : 0666, *custom_flags));
  return add_handle(request, std::move(file));
}

Result<std::string> mkdir(Fs&, Request& request, const FsPath& path, const JsonOptions& options) {
  ZORVA_TRY(const bool recursive, flag(request, options, "recursive", false));
  auto mode = options.integer("mode");
  if (!mode) return std::unexpected(request.args.invalid("options", mode.error().text));
  return calls::json_null(fs_mkdir(path, recursive, *mode ? static_cast<unsigned>(**mode) : 0777));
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

Result<std::string> remove(Fs& fs, Request& request, const FsPath& path, const JsonOptions& options) {
  ZORVA_TRY(const bool recursive, flag(request, options, "recursive", false));
  return calls::json_null(fs_remove(path, recursive, admitted_below(fs, path)));
}

// A command over one path: `operation` answers. Commands that change the
// entry itself take its last name as it is (`last`): a link is removed or
// made as a link, never through it.
template <PathOperation operation, shell::LastName last = shell::LastName::follow>
Reply on_path(Fs& fs, Request& request) {
  ZORVA_TRY(const JsonOptions options, JsonOptions::read(request));
  ZORVA_TRY(const std::string text, request.args.text("path"));
  ZORVA_TRY(const auto base, base_of(request, options, "baseDir"));
  ZORVA_TRY(const FsPath path, scoped(fs, request, text, base, "path", last));
  return operation(fs, request, path, options);
}

Reply rename(Fs& fs, Request& request) {
  ZORVA_TRY(const JsonOptions options, JsonOptions::read(request));
  ZORVA_TRY(const std::string old_text, request.args.text("oldPath"));
  ZORVA_TRY(const std::string new_text, request.args.text("newPath"));
  ZORVA_TRY(const auto old_base, base_of(request, options, "oldPathBaseDir"));
  ZORVA_TRY(const auto new_base, base_of(request, options, "newPathBaseDir"));
  // The old path's failure is reported before the new one's.
  ZORVA_TRY(const FsPath from, scoped(fs, request, old_text, old_base, "oldPath", shell::LastName::itself));
  ZORVA_TRY(const FsPath to, scoped(fs, request, new_text, new_base, "newPath", shell::LastName::itself));
  return calls::json_null(fs_rename(from, to));
}

Reply write(Fs&, Request& request) {
  ZORVA_TRY(const std::int64_t rid, request.args.integer("rid"));
  ZORVA_TRY(const auto file, page_handle<OpenFile>(request, rid, "an open file"));
  ZORVA_TRY(const auto data, request.args.bytes("data"));
  ZORVA_TRY(const std::size_t wrote, file->write(data));
  return std::to_string(wrote);
}

// An options header is used only when it is plain visible ASCII (or tabs)
// and parses; anything else is ignored. A `baseDir` in one that parses is
// read as in every other command: one that names no folder is an invalid
// argument, never a write to the plain path instead.
Result<WriteOptions> write_options(Request& request, std::optional<BaseDirectory>& base) {
  WriteOptions options;
  const auto header = request.context.header("options");
  if (!header || !std::ranges::all_of(*header, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e); }))
    return options;
  auto parsed = JsonOptions::parse(std::string(*header));
  if (!parsed) return options;
  ZORVA_TRY(base, base_of(request, *parsed, "baseDir"));
  const auto flag = [&](std::string_view name, bool fallback) {
    return parsed->flag(name, fallback).value_or(fallback);
  };
  options.append = flag("append", false);
  options.create = flag("create", true);
  options.create_new = flag("createNew", false);
  if (auto mode = parsed->integer("mode"); mode && *mode) options.mode = static_cast<unsigned>(**mode);
  return options;
}

Reply write_file(Fs& fs, Request& request) {
  const auto body = request.args.raw_body();
  if (!body) return fail("unexpected invoke body");
  const auto header = request.context.header("path");
  if (!header) return fail("missing file path");
  const auto text = percent_decode(*header);
  if (!text || repair_utf8(*text) != *text) return fail("path is not a valid UTF-8");
  std::optional<BaseDirectory> base;
  ZORVA_TRY(const WriteOptions options, write_options(request, base));
  ZORVA_TRY(const FsPath path, scoped(fs, request, *text, base, "path"));
  return calls::json_null(fs_write_file(path, *body, options));
}

// The next line of a reader. Answered from what the reader read ahead when
// it can; otherwise the page's file worker reads, so the main thread, where
// this runs when the page has no file work pending, never waits on the disk.
Reply next_line(Fs&, Request& request) {
  ZORVA_TRY(const std::int64_t rid, request.args.integer("rid"));
  ZORVA_TRY(const auto handle, page_handle<LineReaderHandle>(request, rid, "a line reader"));
  // At the end the reader goes, and its handle with it.
  auto finish = [resources = request.context.resources, page = request.context.page,
                 id = static_cast<calls::ResourceId>(rid), handle](Result<std::string> line) {
    if (line && handle->reader.ended()) (void)resources->close(page, id);
    return line;
  };
  if (auto line = handle->reader.answer_from_buffer()) return finish(std::move(*line));
  if (!request.context.to_file_worker) return finish(handle->reader.next());
  auto later = std::make_shared<calls::Deferred>(request.answer_later());
  request.context.to_file_worker([later, finish, handle] { later->finish(finish(handle->reader.next())); });
  return Reply::later();
}

// What is kept of the user's choices for the next runs, newest first.
Reply remembered(Fs& fs, Request&) {
  std::string out = "[";
  if (fs.memory)
    for (const shell::ScopeEntry& choice : fs.memory->remembered()) {
      if (out.size() > 1) out += ',';
      out += "{\"path\":" + json::quoted(choice.path) + ",\"isDirectory\":" + (choice.folder ? "true" : "false") +
             ",\"recursive\":" + (choice.recursive ? "true" : "false") + "}";
    }
  return out + "]";
}

// Takes a kept choice back: the path is refused from now on, in this run and
// the next ones, until the user chooses it again. Whether it was kept.
Reply forget(Fs& fs, Request& request) {
  ZORVA_TRY(const std::string path, request.args.text("path"));
  return std::string(fs.memory && fs.memory->forget(path) ? "true" : "false");
}

Reply forget_all(Fs& fs, Request&) {
  if (fs.memory) fs.memory->forget_all();
  return std::string("null");
}

}  // namespace

calls::Service fs_service(shell::Environment environment, std::shared_ptr<const shell::FileScope> scope,
                          std::shared_ptr<shell::RememberedScope> memory) {
  using Form = calls::Answer::Form;
  // Each touches the disk: they run on the page's file worker, one call at a
  // time in the order the page made them.
  constexpr auto worker = calls::Command::Runs::file_worker;
  constexpr auto itself = shell::LastName::itself;
  auto fs = std::make_shared<Fs>(Fs{std::move(environment), std::move(scope), std::move(memory)});
  return {"fs",
          {
              stateful(fs, "exists", on_path<exists>, Form::json, worker),
              stateful(fs, "stat", on_path<stat>, Form::json, worker),
              stateful(fs, "read_dir", on_path<read_dir>, Form::json, worker),
              stateful(fs, "read_file", on_path<read_file>, Form::raw_bytes, worker),
              stateful(fs, "read_text_file", on_path<read_file>, Form::raw_bytes, worker),
              stateful(fs, "read_text_file_lines", on_path<read_text_file_lines>, Form::json, worker),
              // Mostly an answer from what the reader read ahead; reading goes to the worker.
              stateful(fs, "read_text_file_lines_next", next_line, Form::raw_bytes, calls::Command::Runs::file_quick),
              stateful(fs, "write_file", write_file, Form::json, worker),
              stateful(fs, "open", on_path<open>, Form::json, worker),
              stateful(fs, "write", write, Form::json, worker),
              stateful(fs, "mkdir", on_path<mkdir, itself>, Form::json, worker),
              stateful(fs, "remove", on_path<remove, itself>, Form::json, worker),
              stateful(fs, "rename", rename, Form::json, worker),
              // In order with the file calls: a read made after a forget is refused.
              stateful(fs, "remembered", remembered, Form::json, worker),
              stateful(fs, "forget", forget, Form::json, worker),
              stateful(fs, "forget_all", forget_all, Form::json, worker),
          }};
}

}  // namespace zorva::services
