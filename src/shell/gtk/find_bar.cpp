/*
 * Runs an in-page text search for one web view from a toolkit search bar with an entry, a match
 * count and a close button. The constructor builds the row and wires the signals; from then on the
 * entry's typing and keys lead to search(), step() or close(). Results come back later through the
 * find controller's signals, which update position_ and redraw the count from it. Stepping moves
 * position_ at once, without counting again.
 */
#include "shell/gtk/find_bar.h"

#include "common/texts.h"

namespace zorva::shell::gtk {
namespace {

// As browsers find: any case, round past the end to the start again.
constexpr guint kFindOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

}  // namespace

FindBar::FindBar(WebKitWebView* view)
    : view_(view),
      find_(webkit_web_view_get_find_controller(view)),
      bar_(GTK_SEARCH_BAR(gtk_search_bar_new())),
      entry_(GTK_SEARCH_ENTRY(gtk_search_entry_new())),
      count_(GTK_LABEL(gtk_label_new(""))),
      close_(GTK_BUTTON(gtk_button_new_from_icon_name("window-close-symbolic"))) {
  // Keeps the objects whose handlers carry `this` alive until the destructor has disconnected
  // them, even if the window drops its widgets first.
  held_ = {linux::retain(G_OBJECT(find_)), linux::retain(G_OBJECT(bar_)), linux::retain(G_OBJECT(entry_)),
           linux::retain(G_OBJECT(close_))};
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_size_request(GTK_WIDGET(entry_), 280, -1);
  gtk_widget_set_name(GTK_WIDGET(count_), "zorva-find-count");
  // The -1 ends the variadic list of properties and values.
  gtk_accessible_update_property(GTK_ACCESSIBLE(entry_), GTK_ACCESSIBLE_PROPERTY_LABEL, tr("Find in page"), -1);
  gtk_box_append(GTK_BOX(row), GTK_WIDGET(entry_));
  gtk_box_append(GTK_BOX(row), GTK_WIDGET(count_));
  gtk_widget_set_visible(GTK_WIDGET(count_), FALSE);  // empty, a reader would call it by its class name
  // Our own close button rather than the bar's, which readers know only by
  // its image's class name.
  gtk_button_set_has_frame(close_, FALSE);
  const char* close_text = tr("Close find bar");
  gtk_widget_set_tooltip_text(GTK_WIDGET(close_), close_text);
  gtk_accessible_update_property(GTK_ACCESSIBLE(close_), GTK_ACCESSIBLE_PROPERTY_LABEL, close_text, -1);
  g_signal_connect_swapped(close_, "clicked", G_CALLBACK(+[](FindBar* self) { self->close(); }), this);
  gtk_box_append(GTK_BOX(row), GTK_WIDGET(close_));
  gtk_search_bar_set_child(bar_, row);
  // The entry sits inside a row rather than being the bar's direct child, so the bar has to be
  // told which entry is its own.
  gtk_search_bar_connect_entry(bar_, GTK_EDITABLE(entry_));

  g_signal_connect_swapped(entry_, "search-changed", G_CALLBACK(+[](FindBar* self) { self->search(); }), this);
  g_signal_connect_swapped(entry_, "activate", G_CALLBACK(+[](FindBar* self) { self->step(false); }), this);
  g_signal_connect_swapped(entry_, "next-match", G_CALLBACK(+[](FindBar* self) { self->step(false); }), this);
  g_signal_connect_swapped(entry_, "previous-match", G_CALLBACK(+[](FindBar* self) { self->step(true); }), this);
  g_signal_connect_swapped(entry_, "stop-search", G_CALLBACK(+[](FindBar* self) { self->close(); }), this);
  // Shift+Enter: the match before. The entry's own Enter is "activate".
  shift_enter_ = gtk_event_controller_key_new();
  g_signal_connect(
      shift_enter_, "key-pressed",
      G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType state, FindBar* self) -> gboolean {
        // Only the Shift bit is tested, so Caps Lock or another modifier makes no difference.
        // FALSE lets plain Enter travel on to the entry, where it becomes "activate".
        if ((key != GDK_KEY_Return && key != GDK_KEY_KP_Enter) || !(state & GDK_SHIFT_MASK)) return FALSE;
        self->step(true);
        return TRUE;
      }),
      this);
  gtk_widget_add_controller(GTK_WIDGET(entry_), shift_enter_);
  // The bar closed by the toolkit itself: the highlights go with it.
  g_signal_connect_swapped(bar_, "notify::search-mode-enabled", G_CALLBACK(+[](FindBar* self) {
                             // The property also changes when the bar opens, which must not close
                             // it again.
                             if (!gtk_search_bar_get_search_mode(self->bar_)) self->close();
                           }),
                           this);
  g_signal_connect(find_, "counted-matches", G_CALLBACK(+[](WebKitFindController*, guint count, FindBar* self) {
                     self->position_.counted(count);
                     self->show_count(self->position_.text());
                   }),
                   this);
  g_signal_connect(find_, "failed-to-find-text", G_CALLBACK(+[](WebKitFindController*, FindBar* self) {
                     // No match gives no number, so it is recorded as a count of zero.
                     self->position_.counted(0);
                     self->show_count(self->position_.text());
                   }),
                   this);
}

// The key controller is not in held_: removing it from the entry ends its handler. The others are
// disconnected by their data, `this`, so no signal can reach a destroyed object.
FindBar::~FindBar() {
  gtk_widget_remove_controller(GTK_WIDGET(entry_), shift_enter_);
  for (const auto& held : held_) g_signal_handlers_disconnect_by_data(held.get(), this);
}

void FindBar::open() {
  gtk_search_bar_set_search_mode(bar_, TRUE);
  gtk_widget_grab_focus(GTK_WIDGET(entry_));
  // Selects the whole text, so typing replaces the previous search.
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

void FindBar::step(bool backwards) {
  const char* text = gtk_editable_get_text(GTK_EDITABLE(entry_));
  // With the bar closed or nothing typed there is nothing to step through, so the key opens the
  // bar instead.
  if (!gtk_search_bar_get_search_mode(bar_) || !text || !*text) return open();
  if (backwards)
    webkit_find_controller_search_previous(find_);
  else
    webkit_find_controller_search_next(find_);
  position_.stepped(backwards);
  // Until a count has arrived, or when it was zero, the label stays as it is.
  if (position_.count > 0) show_count(position_.text());
}

void FindBar::search() {
  const char* text = gtk_editable_get_text(GTK_EDITABLE(entry_));
  if (!text || !*text) {
    webkit_find_controller_search_finish(find_);
    position_ = {};
    show_count("");
    return;
  }
  // Asks for one match beyond kMostMatchesCounted, so that a page with exactly that many can be
  // told from one with more.
  webkit_find_controller_count_matches(find_, text, kFindOptions, static_cast<guint>(kMostMatchesCounted + 1));
  webkit_find_controller_search(find_, text, kFindOptions, static_cast<guint>(kMostMatchesCounted + 1));
}

void FindBar::show_count(const std::string& text) {
  gtk_label_set_text(count_, text.c_str());
  gtk_widget_set_visible(GTK_WIDGET(count_), !text.empty());
}

// Turning search mode off fires the notify handler, which calls close() again; the mode is off by
// then, so the check stops the recursion after one round. Focus goes back to the page.
void FindBar::close() {
  webkit_find_controller_search_finish(find_);
  if (gtk_search_bar_get_search_mode(bar_)) gtk_search_bar_set_search_mode(bar_, FALSE);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

}  // namespace zorva::shell::gtk
