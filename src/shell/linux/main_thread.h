#pragma once
// Work the engine only accepts on the main thread (answers to the page):
// run at once when already there, else queued on the main loop.

#include <glib.h>

#include <cassert>
#include <functional>
#include <thread>

#include "shell/linux/glib_ptr.h"

namespace zorva::shell::linux {

// The thread that runs the main loop, noted by the shell as it starts.
inline std::thread::id main_thread_id;
inline void note_main_thread() { main_thread_id = std::this_thread::get_id(); }

// What the platform answers only on the main thread checks it in debug builds:
// a call from elsewhere is a broken contract, found where it is made.
inline void assert_main_thread() { assert(std::this_thread::get_id() == main_thread_id && "main thread only"); }

inline void on_main_thread(std::move_only_function<void()> work) {
  if (g_main_context_is_owner(g_main_context_default())) return work();
  using Work = std::move_only_function<void()>;
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) {
        guarded([&] { (*static_cast<Work*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      hand_over(std::make_unique<Work>(std::move(work))), destroy_handed<Work>);
}

}  // namespace zorva::shell::linux
