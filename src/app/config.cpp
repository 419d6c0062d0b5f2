#include "app/config.h"

#include "app/icon.h"
#include "app/semver.h"
#include "permissions/access_check.h"
#include "permissions/grant.h"

namespace zorva {

ConfigSource compiled_config_source() {
  return {
      .version = ZORVA_VERSION,
      .development_start_url = ZORVA_DEV_START_URL,
      .production_start_url = ZORVA_PRODUCTION_START_URL,
#ifdef ZORVA_PRODUCTION
      .production = true,
#endif
  };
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
  shell::WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = "ZORVA Workspace";
  main.width = 1400;
  main.height = 900;
  main.min_width = 1000;
  main.min_height = 600;
  context.windows.push_back(std::move(main));
  context.development = !source.production;
  context.start_url = source.production ? *production : *development;
  context.icon = make_default_icon();
  context.access = std::make_shared<permissions::GrantPolicy>(permissions::resolved_grant(), context.start_url.origin());
  context.fs_require_literal_leading_dot = false;
  return context;
}

}  // namespace zorva
