/*
 * Answers a page's path commands by reading the arguments, handing them to the lexical functions
 * of `posix_path.h` and quoting the result as JSON. Two commands also need the surroundings:
 * `resolve` takes the process's working directory as its base, and `resolve_directory` looks a
 * folder up from the environment given when the service was made.
 */
#include "services/path_service.h"

#include <filesystem>
#include <functional>
#include <system_error>

#include "common/try.h"
#include "calls/json_writer.h"
#include "services/base_directory.h"
#include "services/posix_path.h"

namespace zorva::services {
namespace {

using calls::Reply, calls::Request;

// A command over the one text argument `path`.
calls::Command on_path(std::string_view name, std::function<std::string(const std::string&)> answer) {
  // The answering function is moved into the handler, since the command outlives this call.
  return {name, calls::Answer::Form::json, [answer = std::move(answer)](Request& request) -> Reply {
            ZORVA_TRY(const std::string path, request.args.text("path"));
            return answer(path);
          }};
}

std::string current_folder() {
  // The overload with an error code does not throw: if the working directory has been deleted, the
  // answer is "/", which still gives `path_resolve` an absolute base.
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  return error ? "/" : cwd.string();
}

}  // namespace

calls::Service path_service(shell::Environment environment) {
  // Turns a plain text function into an answer for `on_path` by quoting what it returns.
  const auto quoted = [](std::string (*f)(std::string_view)) {
    return [f](const std::string& path) { return json::quoted(f(path)); };
  };
  return {"path",
          {
              {"basename", calls::Answer::Form::json,
               [](Request& request) -> Reply {
                 ZORVA_TRY(const std::string path, request.args.text("path"));
                 ZORVA_TRY(const auto ext, request.args.optional_text("ext"));
                 return json::quoted(path_basename(path, ext.value_or("")));
               }},
              on_path("dirname", quoted(path_dirname)),
              on_path("extname", quoted(path_extname)),
              on_path("normalize", quoted(path_normalize)),
              on_path("is_absolute", [](const std::string& path) { return json::boolean(path_is_absolute(path)); }),
              {"join", calls::Answer::Form::json,
               [](Request& request) -> Reply {
                 ZORVA_TRY(const auto paths, request.args.texts("paths", calls::kWantedPathString));
                 return json::quoted(path_join(paths));
               }},
              {"resolve", calls::Answer::Form::json,
               [](Request& request) -> Reply {
                 ZORVA_TRY(const auto paths, request.args.texts("paths", calls::kWantedPathString));
                 // The working directory is read on each call but counts only if no part is
                 // absolute: "a", "/b", "c" gives "/b/c".
                 return json::quoted(path_resolve(paths, current_folder()));
               }},
              {"resolve_directory", calls::Answer::Form::json,
               [environment = std::move(environment)](Request& request) -> Reply {
                 ZORVA_TRY(const std::int64_t number, request.args.integer("directory"));
                 ZORVA_TRY(const auto path, request.args.optional_text("path", calls::kWantedPathString));
                 ZORVA_TRY(const BaseDirectory directory, base_directory(number));
                 ZORVA_TRY(const std::string folder, resolve_base_directory(directory, folder_sources(environment)));
                 // Joined, not resolved, so a leading "/" does not replace the folder: "/data"
                 // with "/x" gives "/data/x".
                 return json::quoted(path ? path_join({folder, *path}) : folder);
               }},
          }};
}

}  // namespace zorva::services
