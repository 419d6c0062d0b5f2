#include "shell/gtk/file_drag_gtk.h"

#include <string>
#include <utility>
#include <vector>

#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on
namespace {

// How long a drop site that has taken the drop may take to say it is done.
constexpr guint kWaitForDoneSeconds = 10;

DragOutcome outcome_of(GdkDragAction action) {
  if (action & GDK_ACTION_MOVE) return DragOutcome::moved;
  if (action & GDK_ACTION_COPY) return DragOutcome::copied;
  return DragOutcome::cancelled;
}

GObjectPtr<GdkContentProvider> content_of(const FileDrag& drag) {
  std::vector<GObjectPtr<GFile>> owned;
  std::vector<GFile*> files;
  std::string uris;
  for (const std::string& path : drag.paths) {
    owned.emplace_back(g_file_new_for_path(path.c_str()));
    files.push_back(owned.back().get());
    const TextPtr uri(g_file_get_uri(owned.back().get()));
    uris += uri.get();
    uris += "\r\n";
  }
  GValue list = G_VALUE_INIT;
  g_value_init(&list, GDK_TYPE_FILE_LIST);
  g_value_take_boxed(&list, gdk_file_list_new_from_array(files.data(), files.size()));
  const BytesPtr uri_bytes = bytes_owning(std::move(uris));
  GdkContentProvider* both[] = {gdk_content_provider_new_for_value(&list),
                                gdk_content_provider_new_for_bytes("text/uri-list", uri_bytes.get())};
  g_value_unset(&list);
  return GObjectPtr<GdkContentProvider>(gdk_content_provider_new_union(both, 2));
}

// The first file's icon, as its name suggests (nothing is read), with the
// count beside it when there are more.
void show_icon(GdkDrag* drag, const FileDrag& files) {
  const TextPtr type(g_content_type_guess(files.paths.front().c_str(), nullptr, 0, nullptr));
  const GObjectPtr<GIcon> icon(g_content_type_get_icon(type.get()));
  GtkWidget* image = gtk_image_new_from_gicon(icon.get());
  gtk_image_set_pixel_size(GTK_IMAGE(image), 32);
  GtkBox* box = GTK_BOX(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4));
  gtk_box_append(box, image);
  if (files.paths.size() > 1) gtk_box_append(box, gtk_label_new(std::to_string(files.paths.size()).c_str()));
  gtk_drag_icon_set_child(GTK_DRAG_ICON(gtk_drag_icon_get_for_drag(drag)), GTK_WIDGET(box));
}

// One drag until it ends: it keeps itself alive meanwhile.
class Flight final : public OutgoingDrag, public std::enable_shared_from_this<Flight> {
 public:
  Flight(GObjectPtr<GdkDrag> drag, std::function<void(DragOutcome)> ended)
      : drag_(std::move(drag)), ended_(std::move(ended)) {}

  void watch() {
    self_ = shared_from_this();
    g_signal_connect_swapped(drag_.get(), "dnd-finished", G_CALLBACK(+[](Flight* flight) {
                               flight->end(outcome_of(gdk_drag_get_selected_action(flight->drag_.get())), true);
                             }),
                             this);
    g_signal_connect_swapped(
        drag_.get(), "cancel",
        G_CALLBACK(+[](Flight* flight, GdkDragCancelReason) { flight->end(DragOutcome::cancelled, false); }), this);
    g_signal_connect_swapped(drag_.get(), "drop-performed",
                             G_CALLBACK(+[](Flight* flight) { flight->wait_for_done(); }), this);
  }

  // The toolkit's own way to cancel: the backend lets the pointer go and
  // tells the drop site the drag has left.
  void cancel() override {
    if (drag_) g_signal_emit_by_name(drag_.get(), "cancel", GDK_DRAG_CANCEL_ERROR);
  }

 private:
  void wait_for_done() {
    if (waiting_) return;
    waiting_ = g_timeout_add_seconds(
        kWaitForDoneSeconds,
        +[](gpointer data) {
          auto* flight = static_cast<Flight*>(data);
          flight->waiting_ = 0;
          flight->end(outcome_of(gdk_drag_get_selected_action(flight->drag_.get())), true);
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void end(DragOutcome outcome, bool dropped) {
    if (!drag_) return;
    const auto keep = std::move(self_);
    if (waiting_) g_source_remove(std::exchange(waiting_, 0));
    g_signal_handlers_disconnect_by_data(drag_.get(), this);
    gdk_drag_drop_done(drag_.get(), dropped);
    // The backend may still use the drag once the signal that ended it
    // returns: the last reference goes after that.
    g_idle_add_once(
        +[](gpointer drag) { g_object_unref(drag); }, drag_.release());
    guarded([&] { std::exchange(ended_, nullptr)(outcome); });
  }

  GObjectPtr<GdkDrag> drag_;
  std::function<void(DragOutcome)> ended_;
  std::shared_ptr<Flight> self_;
  guint waiting_ = 0;  // the wait for the drop site to say it is done
};

}  // namespace

Result<std::shared_ptr<OutgoingDrag>> begin_file_drag(GdkSurface* surface, const HeldPress& press, const FileDrag& drag,
                                                      std::function<void(DragOutcome)> ended) {
  if (drag.paths.empty()) return fail("nothing to drag");
  double x = press.x, y = press.y;
  gdk_surface_get_device_position(surface, press.device, &x, &y, nullptr);
  const auto actions =
      drag.allow_move ? static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE) : GDK_ACTION_COPY;
  const auto content = content_of(drag);
  GObjectPtr<GdkDrag> begun(gdk_drag_begin(surface, press.device, content.get(), actions, x - press.x, y - press.y));
  if (!begun) return fail("the drag could not start: another program holds the pointer");
  show_icon(begun.get(), drag);
  auto flight = std::make_shared<Flight>(std::move(begun), std::move(ended));
  flight->watch();
  return flight;
}

}  // namespace zorva::shell::gtk
