#include "app/config.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/icon.h"
#include "app/semver.h"
#include "common/texts.h"
#include "permissions/access_check.h"
#include "permissions/grant.h"
#include "shell/content_address.h"

namespace zorva {
namespace {

constexpr const char* kProgramName = "zorva-workspace";
constexpr const char* kPackagedBinary = "/usr/bin/zorva-workspace";

std::filesystem::path running_binary() {
  std::error_code error;
  std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : binary;
}

// "deb" when the running binary is the one the Debian package installs;
// none for a build tree.
std::optional<std::string> installed_bundle_type() {
  if (running_binary() == kPackagedBinary) return "deb";
  return std::nullopt;
}

// The installed web folder beside the running binary (<prefix>/bin/.. /share/
// zorva-workspace/web), else the build tree's web/.
std::string packaged_pages_folder() {
  std::error_code error;
  if (const std::filesystem::path binary = running_binary(); !binary.empty()) {
    const std::filesystem::path installed = binary.parent_path().parent_path() / "share/zorva-workspace/web";
    if (std::filesystem::is_directory(installed, error)) return installed.string();
  }
  return ZORVA_SOURCE_WEB_DIR;
}

// The folder of the call transport's web-process module: `web-process/`
// beside the running binary (a build tree), else <prefix>/lib/zorva-workspace/
// web-process beside the installed one. Only folders that go with the binary:
// the engine runs whatever module it finds there. Empty when neither holds it.
std::string web_process_folder() {
  const std::filesystem::path binary = running_binary();
  if (binary.empty()) return {};
  std::error_code error;
  for (const std::filesystem::path& folder :
       {binary.parent_path() / "web-process", binary.parent_path().parent_path() / "lib/zorva-workspace/web-process"}) {
    if (std::filesystem::is_regular_file(folder / "libzorva-calls.so", error)) return folder.string();
  }
  return {};
}

// Installed: <prefix>/share/locale holds this program's catalogue for some language.
std::string installed_locale_folder() {
  const std::filesystem::path binary = running_binary();
  if (binary.empty()) return {};
  const std::filesystem::path folder = binary.parent_path().parent_path() / "share/locale";
  const std::string catalogue = std::string("LC_MESSAGES/") + kTextDomain + ".mo";
  std::error_code error;
  for (std::filesystem::directory_iterator language(folder, error), end; !error && language != end;
       language.increment(error)) {
    if (std::filesystem::is_regular_file(language->path() / catalogue, error)) return folder.string();
  }
  return {};
}

shell::Url offline_start_url() {
  return {.scheme = std::string(shell::kContentScheme), .host = std::string(shell::kContentHost), .path_and_rest = "/"};
}

}  // namespace

ConfigSource compiled_config_source() {
  return {
      .version = ZORVA_VERSION,
      .development_start_url = ZORVA_DEV_START_URL,
      .production_start_url = ZORVA_PRODUCTION_START_URL,
#ifdef ZORVA_PRODUCTION
      .production = true,
#endif
#ifdef ZORVA_OFFLINE
      .offline = true,
#endif
      .content_folder = packaged_pages_folder(),
      .web_process_folder = web_process_folder(),
  };
}

void bind_texts() {
  const std::string installed = installed_locale_folder();
  bindtextdomain(kTextDomain, installed.empty() ? ZORVA_BUILD_LOCALE_DIR : installed.c_str());
  bind_textdomain_codeset(kTextDomain, "UTF-8");
}

Result<shell::Context> build_context(const ConfigSource& source) {
  shell::Context context;
  auto version = parse_semver(source.version);
  if (!version) return std::unexpected(version.error());
  // Both addresses must parse, whichever the build uses.
  auto development = shell::parse_absolute_url(source.development_start_url);
  if (!development) return std::unexpected(development.error());
  auto production = shell::parse_absolute_url(source.production_start_url);
  if (!production) return std::unexpected(production.error());

  context.identity = {
      .product_name = "ZORVA Workspace",
      .version = *version,
      .identifier = "com.zorva.workspace",
  };
  context.program_name = kProgramName;
  shell::WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = "ZORVA Workspace";
  main.width = 1400;
  main.height = 900;
  main.min_width = 1000;
  main.min_height = 600;
  context.windows.push_back(std::move(main));
  context.shell_version = ZORVA_VERSION;
  context.bundle_type = installed_bundle_type();
  // The inspector belongs to the build that opens the local development
  // server; the packaged (offline) and production builds open it only when
  // the user asks.
  context.development = (!source.production && !source.offline) || source.inspector;
  context.automation = source.automation;
  context.launch = source.launch;
  context.start_url = source.production ? *production : *development;
  context.content_folder = source.content_folder;
  context.web_process_folder = source.web_process_folder;
  if (source.offline) context.start_url = offline_start_url();
  context.draw_icon = make_default_icon;
  context.access = std::make_shared<permissions::GrantPolicy>(
      permissions::resolved_grant(),
      shell::PageOrigins{std::string(shell::kContentScheme), context.start_url.origin(), context.custom_protocols});
  return context;
}

bool inspector_requested() {
  const char* value = std::getenv("ZORVA_INSPECTOR");
  return value && std::string_view(value) == "1";
}

std::vector<shell::LaunchArgument> launch_requested(int argc, char** argv) {
  if (automation_requested(argc, argv)) return {};
  char cwd[PATH_MAX];
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  auto read = shell::read_launch_arguments(arguments, ::getcwd(cwd, sizeof cwd) ? cwd : "/");
  for (const std::string& refused : read.refused) std::fprintf(stderr, "%s\n", refused.c_str());
  return std::move(read.arguments);
}

bool automation_requested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--automation") return true;
  return false;
}

}  // namespace zorva
