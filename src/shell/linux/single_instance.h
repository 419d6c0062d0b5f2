#pragma once
// One running app per user: a second launch hands its activation token and
// what it was asked to open (lines, see launch_requests.h) to the running
// one and ends, instead of opening a second window on the same
// storage. The channel is a Unix socket in a folder only the user can reach
// (the runtime folder, else one of the user's own), named by the application
// identifier; each side checks that the other is the same user. A socket
// left by a run that crashed is taken over.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorva::shell::linux {

// What a later launch hands over: its activation token (empty when it had
// none) and the lines of what it was asked to open (empty when nothing).
struct Handover {
  std::string token;
  std::string launch;
};

class SingleInstance {
 public:
  using Activated = std::function<void(const Handover& handover)>;

  // Listens on the main loop from now on; `activated` runs there. A launch's
  // lines are read as they arrive, within a deadline, and only a few launches
  // may wait at once: nothing a local program sends can stall the window.
  void listen(Activated activated);
  ~SingleInstance();

 private:
  friend std::unique_ptr<SingleInstance> claim_single_instance(const std::vector<std::string>&, const std::string&,
                                                               const Handover&);
  struct Connection;
  SingleInstance() = default;
  static int on_connection(int fd, unsigned condition, void* self);
  static int on_readable(int fd, unsigned condition, void* connection);
  static int on_deadline(void* connection);
  void drop(Connection* connection, bool from_reading);
  int fd_ = -1;
  unsigned source_ = 0;
  Activated activated_;
  std::vector<std::unique_ptr<Connection>> waiting_;
};

// The channel for `identifier` in the first of `folders` that is the user's
// own and closed to everyone else (mode 0700; made so when missing): claimed
// (this is the only app running) or null when another app of the same user
// runs, which has then been handed `handover` and brought its window forward. A
// listener of another user is handed nothing, and anything but a socket in
// the channel's place is left alone, with a line on standard error.
std::unique_ptr<SingleInstance> claim_single_instance(const std::vector<std::string>& folders,
                                                      const std::string& identifier, const Handover& handover);

// The app's channel where the desktop session keeps such things: the
// runtime folder, else a folder of the app's own in it or in the user's
// cache (where the runtime folder is open to others). A second launch hands
// over the desktop's activation token from its environment and `launch`.
std::unique_ptr<SingleInstance> claim_app_instance(const std::string& identifier, const std::string& launch);

}  // namespace zorva::shell::linux
