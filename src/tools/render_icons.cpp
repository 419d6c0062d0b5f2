// Renders the app's icon (drawn by the app's own code, the one its windows
// use) as the PNG sizes a desktop's icon theme wants: for each size given,
// <folder>/<size>.png. Run at build time for the package.
//
//   render_icons <folder> 16 24 32 48 64 128 256 512

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <string>

#include "app/icon.h"
#include "shell/linux/glib_ptr.h"

using zorva::shell::linux::ErrorPtr;
using zorva::shell::linux::GObjectPtr;
using zorva::shell::linux::out;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: render_icons <folder> <size>...\n");
    return 2;
  }
  const zorva::shell::Icon icon = zorva::make_default_icon();
  const GObjectPtr<GdkPixbuf> full(gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                            icon.height, icon.width * 4, nullptr, nullptr));
  for (int i = 2; i < argc; ++i) {
    const int size = std::stoi(argv[i]);
    const GObjectPtr<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(full.get(), size, size, GDK_INTERP_HYPER));
    const std::string path = std::string(argv[1]) + "/" + argv[i] + ".png";
    ErrorPtr error;
    if (!gdk_pixbuf_save(scaled.get(), path.c_str(), "png", static_cast<GError**>(out(error)), nullptr)) {
      std::fprintf(stderr, "render_icons: %s: %s\n", path.c_str(), error->message);
      return 1;
    }
  }
  return 0;
}
