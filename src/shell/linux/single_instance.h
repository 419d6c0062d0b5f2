#pragma once
// One running app per user: a second launch hands its activation token to
// the running one and ends, instead of opening a second window on the same
// storage. The channel is a Unix socket in the user's runtime folder (only
// the user can reach it), named by the application identifier; the running
// app also checks that whoever connects is the same user. A socket left by a
// run that crashed is taken over.

#include <functional>
#include <memory>
#include <string>

namespace zorva::shell::linux_desktop {

class SingleInstance {
 public:
  // A later launch's activation token (empty when it had none).
  using Activated = std::function<void(const std::string& token)>;

  // Listens on the main loop from now on; `activated` runs there.
  void listen(Activated activated);
  ~SingleInstance();

 private:
  friend std::unique_ptr<SingleInstance> claim_single_instance(const std::string&, const std::string&,
                                                               const std::string&);
  SingleInstance() = default;
  static int on_connection(int fd, unsigned condition, void* self);
  int fd_ = -1;
  unsigned source_ = 0;
  Activated activated_;
};

// The channel for `identifier` under `runtime_folder`: claimed (this is the
// only app running) or null when another app of the same user runs, which
// has then been handed `token` and brought its window forward.
std::unique_ptr<SingleInstance> claim_single_instance(const std::string& runtime_folder, const std::string& identifier,
                                                      const std::string& token);

}  // namespace zorva::shell::linux_desktop
