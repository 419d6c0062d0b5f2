// The window's half of software rendering for a machine where the engine
// cannot draw with the GPU (rendering_watch.h): each document that commits
// is timed until the shell's world says the top document has drawn, and the
// ends of the page's process before that go to the watch first. The engine
// takes the new setting in the running view: its next process, or the next
// document of the running one, draws in software.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "shell/gtk/webview_window.h"
#include "shell/linux/glib_ptr.h"
#include "shell/page_script.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on
namespace {

// A probe of the page's process, for one wait of the window's.
struct Probe {
  GtkWebviewWindow* window;
  std::uint64_t wait;
};

}  // namespace

void GtkWebviewWindow::take_rendering() {
  if (!awaits_first_paint(rendering_)) return;
  WebKitUserContentManager* scripts = webkit_web_view_get_user_content_manager(view_);
  g_signal_connect(scripts, (std::string("script-message-received::") + kDocumentHandler).c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, GtkWebviewWindow* self) {
                     const TextPtr text(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
                     if (!text) return;
                     guarded([&] {
                       if (g_strcmp0(text.get(), "parsed") == 0) self->rendering_.ran = true;
                       if (g_strcmp0(text.get(), "drawn") != 0) return;
                       self->rendering_.drawn = true;
                       self->stop_awaiting_first_paint();
                     });
                   }),
                   this);
  g_signal_connect(view_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, GtkWebviewWindow* self) {
                     if (event != WEBKIT_LOAD_COMMITTED) return;
                     guarded([self] {
                       document_committed(self->rendering_);
                       self->await_first_paint();
                     });
                   }),
                   this);
  g_signal_connect_swapped(
      view_, "destroy",
      G_CALLBACK(+[](GtkWebviewWindow* self) { guarded([self] { self->stop_awaiting_first_paint(); }); }), this);
}

// Each document that commits before anything was drawn has the whole bound.
void GtkWebviewWindow::await_first_paint() {
  stop_awaiting_first_paint();
  if (!view_ || !awaits_first_paint(rendering_)) return;
  after(kFirstPaintBound, first_paint_timer_, &GtkWebviewWindow::first_paint_overdue);
}

// Nothing drawn in time. A page busy in a script of its own has had no chance
// to draw: the grace starts once its process runs one of the shell's.
void GtkWebviewWindow::first_paint_overdue() {
  if (!view_) return;
  webkit_web_view_evaluate_javascript(
      view_, "0", -1, kShellWorld, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        const auto probe = take_back<Probe>(data);
        const GObjectPtr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
        auto& self = *probe->window;
        if (!value || self.first_paint_wait_ != probe->wait) return;  // drawn, or another document by now
        self.after(kFirstPaintGrace, self.first_paint_timer_, &GtkWebviewWindow::judge_first_paint);
      },
      hand_over(std::make_unique<Probe>(Probe{this, first_paint_wait_})));
}

void GtkWebviewWindow::judge_first_paint() {
  if (!view_) return;
  GdkSurface* native = surface();
  const bool minimized = native && GDK_IS_TOPLEVEL(native) &&
                         (gdk_toplevel_get_state(GDK_TOPLEVEL(native)) & GDK_TOPLEVEL_STATE_MINIMIZED);
  const bool shown = window_ && gtk_widget_get_mapped(GTK_WIDGET(window_)) && !minimized;
  switch (nothing_drawn(rendering_, shown, webkit_web_view_get_is_web_process_responsive(view_))) {
    case RenderingStep::carry_on: return;
    case RenderingStep::wait_longer: return await_first_paint();
    case RenderingStep::fall_back: break;
  }
  std::fprintf(stderr,
               "Nothing of the page was drawn %llds after it loaded: drawing in software from now on (%s=on "
               "tries the GPU again).\n",
               static_cast<long long>(kFirstPaintBound.count()), kHardwareAccelerationVariable);
  draw_in_software();
  // A process whose drawing is stuck is not trusted to recover: a fresh one
  // draws in software from its start.
  ending_for_software_ = true;
  webkit_web_view_terminate_web_process(view_);
}

void GtkWebviewWindow::stop_awaiting_first_paint() {
  ++first_paint_wait_;  // a probe under way answers for nothing now
  if (first_paint_timer_) g_source_remove(std::exchange(first_paint_timer_, 0));
}

void GtkWebviewWindow::draw_in_software() {
  fell_back(rendering_);
  stop_awaiting_first_paint();
  if (view_)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (events_.drawing_in_software) events_.drawing_in_software(*this);
}

// Before anything was drawn, a second end in a row at the start of a
// document means the GPU does not work here, and the user is not asked about
// a page that keeps stopping.
bool GtkWebviewWindow::rendering_took_end(PageEnd end, WebKitWebProcessTerminationReason reason) {
  stop_awaiting_first_paint();  // that document draws nothing more
  if (std::exchange(ending_for_software_, false) && reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
    std::fprintf(stderr, "starting it again in software.\n");
    install_document_scripts(recovered_marker_script(end));
    if (view_) webkit_web_view_reload(view_);
    return true;
  }
  if (page_ended(rendering_) != RenderingStep::fall_back) return false;
  std::fprintf(stderr,
               "it ended twice at the start, before anything was drawn: drawing in software from now on (%s=on "
               "tries the GPU again).\n",
               kHardwareAccelerationVariable);
  draw_in_software();
  reload_after(end);
  return true;
}

}  // namespace zorva::shell::gtk
