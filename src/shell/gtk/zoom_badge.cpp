#include "shell/gtk/zoom_badge.h"

#include "shell/window_keys.h"

namespace zorva::shell::gtk {

// The overlay only stacks the badge over the page: a screen reader finds a
// plain group there, not a widget read by its class name.
ZoomBadge::ZoomBadge(GtkWidget* view)
    : overlay_(
          GTK_WIDGET(g_object_new(GTK_TYPE_OVERLAY, "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr))),
      label_(gtk_label_new("")),
      held_(linux::retain(G_OBJECT(label_))) {
  gtk_overlay_set_child(GTK_OVERLAY(overlay_), view);
  gtk_widget_set_name(label_, "zorva-zoom-level");
  gtk_widget_add_css_class(label_, "osd");  // the toolkit's own look for a notice over content
  gtk_widget_set_halign(label_, GTK_ALIGN_END);
  gtk_widget_set_valign(label_, GTK_ALIGN_START);
  gtk_widget_set_margin_top(label_, 12);
  gtk_widget_set_margin_end(label_, 12);
  gtk_widget_set_can_target(label_, FALSE);  // the pointer reaches the page under it
  gtk_widget_set_visible(label_, FALSE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), label_);
}

ZoomBadge::~ZoomBadge() {
  if (hide_) g_source_remove(hide_);
}

void ZoomBadge::show(double level) {
  gtk_label_set_text(GTK_LABEL(label_), zoom_text(level).c_str());
  gtk_widget_set_visible(label_, TRUE);
  if (hide_) g_source_remove(hide_);
  hide_ = g_timeout_add(
      static_cast<guint>(kShownFor.count()),
      [](gpointer data) -> gboolean {
        auto* self = static_cast<ZoomBadge*>(data);
        self->hide_ = 0;
        gtk_widget_set_visible(self->label_, FALSE);
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace zorva::shell::gtk
