#include "shell/gtk/window_icon.h"

#include <system_error>

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on

// Window managers pick the size they show from a list, and X limits how large
// that list may be, so it holds scaled copies up to 256 pixels.
namespace {

std::vector<GObjectPtr<GdkPixbuf>> scaled_sizes(const Icon& icon) {
  const GObjectPtr<GdkPixbuf> full(gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                            icon.height, icon.width * 4, nullptr, nullptr));
  std::vector<GObjectPtr<GdkPixbuf>> sizes;
  for (const int size : {256, 128, 64, 48, 32, 16}) {
    if (size > icon.width) continue;
    GObjectPtr<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(full.get(), size, size, GDK_INTERP_BILINEAR));
    if (scaled) sizes.push_back(std::move(scaled));
  }
  return sizes;
}

}  // namespace

WindowIcon::WindowIcon(const std::function<Icon()>& draw) {
  if (!draw) return;
  // The pixels and pixbufs are the thread's alone until the main thread takes the sizes.
  auto make = [draw] {
    const Icon icon = draw();
    return icon.rgba.empty() ? std::vector<GObjectPtr<GdkPixbuf>>{} : scaled_sizes(icon);
  };
  try {
    scaling_ = std::async(std::launch::async, std::move(make));
  } catch (const std::system_error&) {  // no thread to be had: draw here
    std::promise<std::vector<GObjectPtr<GdkPixbuf>>> now;
    now.set_value(make());
    scaling_ = now.get_future();
  }
}

const std::vector<GObjectPtr<GdkTexture>>& WindowIcon::textures() {
  if (scaling_.valid())
    for (const auto& pixbuf : scaling_.get()) textures_.emplace_back(gdk_texture_new_for_pixbuf(pixbuf.get()));
  return textures_;
}

void WindowIcon::apply_to(GtkWindow* window) const {
  if (scaling_.valid() || !textures_.empty())
    g_signal_connect_after(window, "map", G_CALLBACK(on_map), const_cast<WindowIcon*>(this));
}

void WindowIcon::on_map(GtkWidget* widget, gpointer self) {
  guarded([&] {
    // The list only lends the textures for the call; they stay ours.
    GList* list = nullptr;
    for (const auto& texture : static_cast<WindowIcon*>(self)->textures()) list = g_list_append(list, texture.get());
    gdk_toplevel_set_icon_list(GDK_TOPLEVEL(gtk_native_get_surface(GTK_NATIVE(widget))), list);
    g_list_free(list);
  });
}

}  // namespace zorva::shell::gtk
