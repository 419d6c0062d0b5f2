#include "shell/gtk/window_icon.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on

// Window managers pick the size they show from a list, and X limits how large
// that list may be, so it holds scaled copies up to 256 pixels.
WindowIcon::WindowIcon(Icon& icon) {
  if (icon.rgba.empty()) return;
  const GObjectPtr<GdkPixbuf> full(gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                            icon.height, icon.width * 4, nullptr, nullptr));
  for (const int size : {256, 128, 64, 48, 32, 16}) {
    if (size > icon.width) continue;
    const GObjectPtr<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(full.get(), size, size, GDK_INTERP_BILINEAR));
    textures_.emplace_back(gdk_texture_new_for_pixbuf(scaled.get()));
  }
  std::vector<std::uint8_t>().swap(icon.rgba);
}

void WindowIcon::apply_to(GtkWindow* window) const {
  if (!textures_.empty()) g_signal_connect_after(window, "map", G_CALLBACK(on_map), const_cast<WindowIcon*>(this));
}

void WindowIcon::on_map(GtkWidget* widget, gpointer self) {
  guarded([&] {
    // The list only lends the textures for the call; they stay ours.
    GList* list = nullptr;
    for (const auto& texture : static_cast<WindowIcon*>(self)->textures_) list = g_list_append(list, texture.get());
    gdk_toplevel_set_icon_list(GDK_TOPLEVEL(gtk_native_get_surface(GTK_NATIVE(widget))), list);
    g_list_free(list);
  });
}

}  // namespace zorva::shell::gtk
