#pragma once
#include "shell/context.h"

namespace zorva {

// The default window icon, drawn at start rather than stored: 1024 × 1024
// RGBA, a near-black ground (26, 23, 20) with a near-white (249) mark, wider
// than tall, in the middle (columns 180–842, rows 330–652).
shell::Icon make_default_icon();

}  // namespace zorva
