#pragma once
// One toplevel window holding one web view, made from a window entry of the
// configuration. Main thread only.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/context.h"
#include "shell/gtk/window_icon.h"

namespace zorva::shell::gtk {

// What every window's web view shares.
struct WebviewSetup {
  WebKitUserContentManager* scripts = nullptr;  // document-start scripts
  bool development = true;                      // web inspector on unless the entry says
  const WindowIcon* icon = nullptr;
};

class GtkWebviewWindow final : public WebviewWindow {
 public:
  struct Events {
    std::function<void(GtkWebviewWindow&)> committed;  // a new document has committed
    std::function<void(GtkWebviewWindow&)> closed;     // the window is gone
  };

  // Creates the window, starts loading `address` and shows it as configured.
  GtkWebviewWindow(const WindowConfig& config, const WebviewSetup& setup, const std::string& address, Events events);
  GtkWebviewWindow(const GtkWebviewWindow&) = delete;
  GtkWebviewWindow& operator=(const GtkWebviewWindow&) = delete;

  const std::string& label() const override { return label_; }
  Result<void> eval(std::string script) override;

  WebKitWebView* view() const { return view_; }  // null once the window is gone

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_destroyed(GtkWidget* window, gpointer self);

  std::string label_;
  Events events_;
  WebKitWebView* view_ = nullptr;  // owned by its window, which GTK owns
  bool committed_ = false;
  std::vector<std::string> held_;  // scripts handed over before the first commit
};

}  // namespace zorva::shell::gtk
