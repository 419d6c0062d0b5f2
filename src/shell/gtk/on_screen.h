#pragma once
// Keeping a window's frame on its monitor's work area at every scale: the
// size the window is made with, then, once the window manager has framed
// it, the size and place with the frame counted (fit_window does the sums).

#include <optional>

#include "shell/context.h"
#include "shell/gtk/webview_window.h"
#include "shell/window_state.h"

namespace zorva::shell::gtk {

// `config`'s size and minimum, no larger than the work area of the monitor a
// window remembered at `remembered` opens on (the primary one without).
// Maximised and fullscreen windows are left as they are.
WindowConfig fitted_to_screen(WindowConfig config, std::optional<PhysicalPosition> remembered);

// Once `window` is shown: its frame shrunk into the work area (its minimum
// too, where that cannot fit), and put at `remembered` or left where the
// window manager put it, moved onto the area as needed; fitted again where
// it stands whenever its minimum changes (a menu bar). Once per window.
void keep_on_screen(GtkWebviewWindow& window, std::optional<PhysicalPosition> remembered);

}  // namespace zorva::shell::gtk
