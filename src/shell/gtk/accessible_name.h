#pragma once
// The application's name to assistive technologies. GTK 4.8 names the
// application there by the program's name (g_get_prgname, read whenever a
// screen reader asks) and has no other way to name it; the program's name
// also names the engine's folders and the windows' class, which must stay
// "zorva-workspace". So once those have taken it (the engine's session is
// made, the windows are up), the program takes the product's name, and the
// windows' class is held at the program's name for windows made later.

#include <gdk/gdk.h>

#include <string>

namespace zorva::shell::gtk {

void name_for_assistive_technologies(GdkDisplay* display, const std::string& program_name,
                                     const std::string& product_name);

}  // namespace zorva::shell::gtk
