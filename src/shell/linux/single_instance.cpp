#include "shell/linux/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "common/unique_fd.h"

namespace zorva::shell::linux_desktop {
namespace {

// Activation tokens are short; a line longer than this is not one.
constexpr std::size_t kMaxToken = 4096;
// How long either side waits for the other: a program that connects and says
// nothing cannot hold the window's main thread longer.
constexpr int kWaitMs = 250;
// How long a second launch waits for the running app to take its token.
constexpr int kAnswerWaitMs = 2000;

std::optional<sockaddr_un> address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

bool wait_for(int fd, short events) {
  pollfd ready{fd, events, 0};
  return ::poll(&ready, 1, kWaitMs) == 1 && (ready.revents & events);
}

enum class Found { none, running };

// Hands `token` to the app listening at `address`. An app that takes the
// connection runs, even one too busy to answer in time.
Found hand_over(const sockaddr_un& address, const std::string& token) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return Found::none;
  const std::string line = token + "\n";
  if (::send(fd.get(), line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
    // The running app answers once it has the token, so it is not lost when this process ends.
    pollfd answer{fd.get(), POLLIN, 0};
    ::poll(&answer, 1, kAnswerWaitMs);
  }
  return Found::running;
}

}  // namespace

std::unique_ptr<SingleInstance> claim_single_instance(const std::string& runtime_folder, const std::string& identifier,
                                                      const std::string& token) {
  ::mkdir(runtime_folder.c_str(), 0700);
  const std::string path = runtime_folder + "/" + identifier + ".instance";
  const auto address = address_of(path);
  auto claimed = std::unique_ptr<SingleInstance>(new SingleInstance);
  if (!address) {
    std::fprintf(stderr, "no single-instance channel: the path %s is too long\n", path.c_str());
    return claimed;
  }
  // Two launches at once: one claims, the other then finds it.
  const UniqueFd lock(::open((path + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock) ::flock(lock.get(), LOCK_EX);
  if (hand_over(*address, token) == Found::running) return nullptr;
  ::unlink(path.c_str());  // a socket no app answers on: left by a run that ended without removing it
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(fd.get(), 8) != 0) {
    std::fprintf(stderr, "no single-instance channel at %s: %s\n", path.c_str(), std::strerror(errno));
    return claimed;
  }
  claimed->fd_ = fd.release();
  return claimed;
}

void SingleInstance::listen(Activated activated) {
  if (fd_ < 0) return;
  activated_ = std::move(activated);
  source_ = g_unix_fd_add(fd_, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&SingleInstance::on_connection), this);
}

int SingleInstance::on_connection(int fd, unsigned, void* self) {
  auto& instance = *static_cast<SingleInstance*>(self);
  const UniqueFd peer(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
  if (!peer) return G_SOURCE_CONTINUE;
  ucred credentials{};
  socklen_t size = sizeof credentials;
  // The folder is the user's own; another user's program is still refused.
  if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.uid != ::getuid())
    return G_SOURCE_CONTINUE;
  std::string line;
  char buffer[512];
  while (line.find('\n') == std::string::npos && line.size() <= kMaxToken && wait_for(peer.get(), POLLIN)) {
    const ssize_t got = ::recv(peer.get(), buffer, sizeof buffer, 0);
    if (got <= 0) break;
    line.append(buffer, static_cast<std::size_t>(got));
  }
  const auto end = line.find('\n');
  if (end == std::string::npos || end > kMaxToken) return G_SOURCE_CONTINUE;
  (void)::send(peer.get(), "ok", 2, MSG_NOSIGNAL);
  if (instance.activated_) instance.activated_(line.substr(0, end));
  return G_SOURCE_CONTINUE;
}

SingleInstance::~SingleInstance() {
  if (source_) g_source_remove(source_);
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zorva::shell::linux_desktop
