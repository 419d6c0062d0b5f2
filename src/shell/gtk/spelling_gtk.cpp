#include "shell/gtk/spelling_gtk.h"

#include <string>
#include <vector>

#include "shell/spelling.h"

namespace zorva::shell::gtk {
namespace {

// The dictionaries the engine loaded of `languages` (it leaves out those it
// has none for).
std::vector<std::string> load_dictionaries(WebKitWebContext* web, const std::vector<std::string>& languages) {
  std::vector<const char*> list;
  for (const auto& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(web, list.data());
  std::vector<std::string> loaded;
  if (const gchar* const* names = webkit_web_context_get_spell_checking_languages(web))
    for (; *names; ++names) loaded.emplace_back(*names);
  return loaded;
}

}  // namespace

void check_spelling(WebKitWebContext* web) {
  std::vector<std::string> names;
  for (const char* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
  const auto languages = spelling_languages(names);
  // An empty list is not "none" to the engine: it loads its own default.
  auto loaded = languages.empty() ? std::vector<std::string>{} : load_dictionaries(web, languages);
  if (loaded.empty()) loaded = load_dictionaries(web, {kFallbackSpellingLanguage});
  const auto chosen = one_dictionary_per_language(loaded);
  if (chosen.empty()) return;
  if (chosen != loaded) (void)load_dictionaries(web, chosen);
  webkit_web_context_set_spell_checking_enabled(web, TRUE);
}

}  // namespace zorva::shell::gtk
