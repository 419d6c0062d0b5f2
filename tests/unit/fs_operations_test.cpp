// The file-system service's failure texts for refusals of the system itself,
// seen as an unprivileged user (the tests run as root in CI).

#include "services/fs_operations.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/as_user.h"
#include "support/temp_dir.h"

namespace zorva::services {
namespace {

TEST(FsOperations, RefusalsOfTheSystemNameTheActionThePathAndTheError) {
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  test::make_dirs(dir / "locked");
  test::write_text(dir / "locked/f", "x");
  ::chmod((dir / "locked").c_str(), 0700);
  test::make_dirs(dir / "readonly");
  test::write_text(dir / "readonly/file", "x");
  ::chmod((dir / "readonly").c_str(), 0555);
  ::chmod((dir / "readonly/file").c_str(), 0444);

  const auto at = [&](std::string name) { return FsPath{{dir.path(), name}, "shown/" + name}; };
  const std::string got = test::run_unprivileged([&] {
    std::string out;
    const auto note = [&](const auto& result) { out += (result ? std::string("ok") : result.error().text) + "\n"; };
    note(fs_read_dir(at("locked")));
    note(fs_stat(at("locked/f")));
    note(fs_read_file(at("locked/f")));
    note(fs_open_lines(at("locked/f")));
    note(fs_write_file(at("readonly/new"), "x", {}));
    note(fs_mkdir(at("readonly/d"), false, 0777));
    note(fs_remove(at("readonly/file"), false));
    note(fs_rename(at("readonly/file"), at("readonly/moved")));
    auto file = fs_open(at("readonly/file"), files::OpenOptions{.read = true});
    if (file) note((*file)->write(std::vector<std::uint8_t>{1}));
    return out;
  });
  const std::string denied = " with error: Permission denied (os error 13)";
  EXPECT_EQ(got, "failed to read directory at path: shown/locked" + denied + "\n" +
                     "failed to get metadata of path: shown/locked/f" + denied + "\n" +
                     "failed to open file at path: shown/locked/f" + denied + "\n" +
                     "failed to open file at path: shown/locked/f" + denied + "\n" +
                     "failed to open file at path: shown/readonly/new" + denied + "\n" +
                     "failed to create directory at path: shown/readonly/d" + denied + "\n" +
                     "failed to remove path: shown/readonly/file" + denied + "\n" +
                     "failed to rename old path: shown/readonly/file to new path: shown/readonly/moved" + denied +
                     "\n" + "failed to write bytes to file with error: Bad file descriptor (os error 9)\n");
}

}  // namespace
}  // namespace zorva::services
