#include "shell/gtk/webview_window.h"

namespace zorva::shell::gtk {

namespace {

// Whether a button of `pointer` is down now, as the display server has it.
bool button_down(GdkSurface* surface, GdkDevice* pointer) {
  GdkModifierType state{};
  gdk_surface_get_device_position(surface, pointer, nullptr, nullptr, &state);
  return state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK);
}

}  // namespace

void GtkWebviewWindow::note_pointer(GdkEvent* event) {
  const GdkEventType type = gdk_event_get_event_type(event);
  if (type == GDK_BUTTON_RELEASE) return gestures_.pointer_released();
  if (type != GDK_BUTTON_PRESS) return;
  GdkDevice* device = gdk_event_get_device(event);
  if (!device) return;
  press_device_ = linux::retain(device);
  gdk_event_get_position(event, &press_x_, &press_y_);
  gestures_.pointer_pressed();
}

// The press must be down as the window last heard and as the display server
// has it now: a release the window never saw (another grab had the pointer)
// leaves no press to start from.
Result<void> GtkWebviewWindow::start_file_drag(FileDrag drag, std::function<void(DragOutcome)> ended) {
  GdkSurface* surface = this->surface();
  if (!surface || !press_device_ || !button_down(surface, press_device_.get()) || !gestures_.take_held_press())
    return fail(kNoPressHeld);
  auto begun = begin_file_drag(surface, {press_device_.get(), press_x_, press_y_}, drag, std::move(ended));
  if (!begun) return std::unexpected(begun.error());
  drag_out_ = *begun;
  return {};
}

void GtkWebviewWindow::cancel_drag_out() {
  if (const auto drag = drag_out_.lock()) drag->cancel();
}

}  // namespace zorva::shell::gtk
