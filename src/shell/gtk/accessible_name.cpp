/*
 * Pins the X11 window class to one name, then renames the running process to another.
 */
#include "shell/gtk/accessible_name.h"

#include <gdk/x11/gdkx.h>

namespace zorva::shell::gtk {

void name_for_assistive_technologies(GdkDisplay* display, const std::string& program_name,
                                     const std::string& product_name) {
  if (program_name.empty() || product_name.empty()) return;
  // Without a display, or on Wayland, only this step is skipped; the rename still happens.
  if (display && GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_program_class(display, program_name.c_str());
  g_set_prgname(product_name.c_str());
}

}  // namespace zorva::shell::gtk
