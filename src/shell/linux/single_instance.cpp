#include "shell/linux/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/unique_fd.h"

namespace zorva::shell::linux {
namespace {

// Activation tokens are short; a line longer than this is not one.
constexpr std::size_t kMaxToken = 4096;
// A launch's whole message: its token, a line for each path or URL it hands
// over and an empty line. Thousands of paths fit; past this nothing is taken.
constexpr std::size_t kMaxHandover = 1024 * 1024;
// How long a launch may take to say its line, read as it arrives: a program
// that connects and trickles or says nothing is dropped then, and never holds
// the window's main thread.
constexpr unsigned kWaitMs = 1000;
// How many launches may be waiting at once.
constexpr std::size_t kMaxWaiting = 8;
// How long a second launch waits for the running app to take its token.
constexpr int kAnswerWaitMs = 2000;

std::optional<sockaddr_un> address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

enum class Found { none, running, foreign };

// Whether the listener on the other end of `fd` is this user's.
bool same_user(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

// Hands `handover` to the app listening at `address`: its token, its launch
// lines, an empty line. An app that takes the connection runs, even one too
// busy to answer in time. A listener of another user is handed nothing: this
// launch then runs on its own.
Found hand_over(const sockaddr_un& address, const Handover& handover) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return Found::none;
  if (!same_user(fd.get())) return Found::foreign;
  std::string message = handover.token + "\n" + handover.launch + "\n";
  if (message.size() > kMaxHandover) {
    std::fprintf(stderr, "too much to hand to the running app at once: only its window comes forward\n");
    message = handover.token + "\n\n";
  }
  std::string_view rest = message;
  while (!rest.empty()) {
    const ssize_t sent = ::send(fd.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  if (rest.empty()) {
    // The running app answers once it has the message, so it is not lost when this process ends.
    pollfd answer{fd.get(), POLLIN, 0};
    ::poll(&answer, 1, kAnswerWaitMs);
  }
  return Found::running;
}

}  // namespace

bool private_folder(const std::string& path) {
  ::mkdir(path.c_str(), 0700);
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

std::unique_ptr<SingleInstance> claim_single_instance(const std::vector<std::string>& folders,
                                                      const std::string& identifier, const Handover& handover) {
  auto claimed = std::unique_ptr<SingleInstance>(new SingleInstance);
  // Only a folder that is the user's own and closed to others: in any other
  // another user could listen in the app's place, or take its socket.
  const auto folder = std::ranges::find_if(folders, private_folder);
  if (folder == folders.end()) {
    std::fprintf(stderr, "no single-instance channel: no folder of the user's own for it\n");
    return claimed;
  }
  const std::string path = *folder + "/" + identifier + ".instance";
  const auto address = address_of(path);
  if (!address) {
    std::fprintf(stderr, "no single-instance channel: the path %s is too long\n", path.c_str());
    return claimed;
  }
  // Two launches at once: one claims, the other then finds it.
  const UniqueFd lock(::open((path + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock) ::flock(lock.get(), LOCK_EX);
  if (hand_over(*address, handover) == Found::running) return nullptr;
  // A socket no app of this user answers on was left by a run that ended
  // without removing it. Anything else in its place is not ours to remove.
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) {
      std::fprintf(stderr, "no single-instance channel: %s is not a socket, and was left as it is\n", path.c_str());
      return claimed;
    }
    ::unlink(path.c_str());
  }
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(fd.get(), 8) != 0) {
    std::fprintf(stderr, "no single-instance channel at %s: %s\n", path.c_str(), std::strerror(errno));
    return claimed;
  }
  claimed->fd_ = fd.release();
  return claimed;
}

std::unique_ptr<SingleInstance> claim_app_instance(const std::string& identifier, const std::string& launch) {
  const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
  if (!token) token = std::getenv("DESKTOP_STARTUP_ID");
  const std::string runtime = g_get_user_runtime_dir();
  return claim_single_instance({runtime, runtime + "/" + identifier, std::string(g_get_user_cache_dir()) + "/" + identifier},
                               identifier, Handover{token ? token : "", launch});
}

void SingleInstance::listen(Activated activated) {
  if (fd_ < 0) return;
  activated_ = std::move(activated);
  source_ = g_unix_fd_add(fd_, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&SingleInstance::on_connection), this);
}

// One launch's connection, read as its bytes arrive: the main loop never
// waits on it.
struct SingleInstance::Connection {
  SingleInstance* owner;
  UniqueFd fd;
  std::string line;
  unsigned reading = 0;
  unsigned deadline = 0;
};

int SingleInstance::on_connection(int fd, unsigned, void* self) {
  auto& instance = *static_cast<SingleInstance*>(self);
  for (;;) {
    UniqueFd peer(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!peer) return G_SOURCE_CONTINUE;
    // The folder is the user's own; another user's program is still refused.
    if (!same_user(peer.get())) continue;
    // Past the few that may wait at once, the one waiting longest goes: a
    // real launch says its line at once, so a crowd of silent connections
    // cannot keep it out.
    if (instance.waiting_.size() >= kMaxWaiting) instance.drop(instance.waiting_.front().get(), false);
    auto connection = std::make_unique<Connection>(Connection{&instance, std::move(peer)});
    Connection* held = connection.get();
    held->reading = g_unix_fd_add(held->fd.get(), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                  reinterpret_cast<GUnixFDSourceFunc>(&SingleInstance::on_readable), held);
    held->deadline = g_timeout_add(kWaitMs, &SingleInstance::on_deadline, held);
    instance.waiting_.push_back(std::move(connection));
  }
}

int SingleInstance::on_readable(int fd, unsigned, void* data) {
  auto* connection = static_cast<Connection*>(data);
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
    if (got <= 0) break;  // ended before the whole message: nothing to take
    connection->line.append(buffer, static_cast<std::size_t>(got));
    const std::string& message = connection->line;
    const auto token_end = message.find('\n');
    if (token_end == std::string::npos ? message.size() > kMaxToken : token_end > kMaxToken) break;
    const auto end = token_end == std::string::npos ? token_end : message.find("\n\n", token_end);
    if (end == std::string::npos) {
      if (message.size() > kMaxHandover) break;
      continue;
    }
    (void)::send(fd, "ok", 2, MSG_NOSIGNAL);
    SingleInstance& instance = *connection->owner;
    Handover handover{message.substr(0, token_end), message.substr(token_end + 1, end - token_end)};
    instance.drop(connection, /*from_reading=*/true);
    if (instance.activated_) instance.activated_(handover);
    return G_SOURCE_REMOVE;
  }
  connection->owner->drop(connection, /*from_reading=*/true);
  return G_SOURCE_REMOVE;
}

int SingleInstance::on_deadline(void* data) {
  auto* connection = static_cast<Connection*>(data);
  connection->deadline = 0;
  connection->owner->drop(connection, /*from_reading=*/false);
  return G_SOURCE_REMOVE;
}

void SingleInstance::drop(Connection* connection, bool from_reading) {
  // The source that is running removes itself by its return value.
  if (connection->reading && !from_reading) g_source_remove(connection->reading);
  if (connection->deadline) g_source_remove(connection->deadline);
  std::erase_if(waiting_, [connection](const auto& held) { return held.get() == connection; });
}

SingleInstance::~SingleInstance() {
  while (!waiting_.empty()) drop(waiting_.front().get(), false);
  if (source_) g_source_remove(source_);
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zorva::shell::linux
