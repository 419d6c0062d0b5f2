/*
 * Pings the app's window from a thread with its own X connection, waits for the matching answer at
 * the root window and keeps the longest round trip in an atomic. The constructor starts the
 * thread, take_largest_gap reads and clears the maximum from the caller's side, and the destructor
 * stops and joins. One ping is out at a time, so a long stall shows as one long wait.
 */
#include "main_thread_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <stdexcept>

namespace zorva::bench {

MainThreadProbe::MainThreadProbe(const std::string& window) {
  if (window.empty()) throw std::runtime_error("no window to probe");
  // The id is parsed here on the caller's thread, as decimal, so text that is no number throws
  // from the constructor.
  thread_ = std::thread([this, id = std::stoul(window)] { run(id); });
}

MainThreadProbe::~MainThreadProbe() {
  // Must precede the join: run leaves its loops only when it sees this flag.
  stop_ = true;
  thread_.join();
}

std::chrono::milliseconds MainThreadProbe::take_largest_gap() {
  // The exchange reads and clears in one step, so no maximum is lost between the two. Division
  // rounds down: 16,700 us gives 16 ms.
  return std::chrono::milliseconds(largest_us_.exchange(0) / 1000);
}

void MainThreadProbe::run(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  const Window root = DefaultRootWindow(display);
  // The answer comes back as a message to the root window.
  XSelectInput(display, root, SubstructureNotifyMask);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  long serial = 1;
  while (!stop_) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = ++serial;  // the "timestamp", which the answer carries back
    event.xclient.data.l[2] = static_cast<long>(window);
    const auto sent = std::chrono::steady_clock::now();
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    bool answered = false;
    // There is no time limit but stop_; a wait cut short by it is still recorded below.
    while (!answered && !stop_) {
      // Xlib may already hold events read from the socket, which poll would not report, so its
      // queue is emptied first.
      while (!answered && XPending(display)) {
        XEvent got;
        XNextEvent(display, &got);
        answered = got.type == ClientMessage && got.xclient.message_type == protocols &&
                   static_cast<Atom>(got.xclient.data.l[0]) == ping && got.xclient.data.l[1] == serial;
      }
      if (!answered) {
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        ::poll(&wait, 1, 5);
      }
    }
    const long long waited =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - sent).count();
    long long largest = largest_us_.load();
    // A failed exchange reloads largest, so a reset by take_largest_gap in between is compared
    // afresh.
    while (waited > largest && !largest_us_.compare_exchange_weak(largest, waited)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XCloseDisplay(display);
}

}  // namespace zorva::bench
