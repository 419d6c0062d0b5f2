/*
 * Checks how a request path becomes a page file read from one folder, and which MIME type goes
 * with it. A temporary tree is laid out with files inside and outside the served folder "web" and
 * with symbolic links between them, then load_page_file is asked for one path after another. A
 * path yields either the bytes and type of a file or an error with one fixed text.
 */
#include "shell/content_address.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace zorva::shell {
namespace {

using test::TempDir, test::write_text, test::make_dirs;

TEST(ContentAddress, ServesOnlyWhatLiesInsideItsFolder) {
  TempDir root;
  make_dirs(root / "web/app");
  make_dirs(root / "web/empty");
  make_dirs(root / "outside");
  write_text(root / "secret.txt", "secret");
  write_text(root / "outside/index.html", "outside");
  write_text(root / "web/index.html", "<p>home");
  write_text(root / "web/app/main.JS", "export {}");
  // A relative target is resolved from the folder that holds the link, so this one reaches the
  // secret beside "web"; the next link uses an absolute target instead.
  ASSERT_EQ(::symlink("../secret.txt", (root / "web/up.txt").c_str()), 0);
  ASSERT_EQ(::symlink((root / "outside").c_str(), (root / "web/out").c_str()), 0);
  ASSERT_EQ(::symlink("app/main.JS", (root / "web/alias.js").c_str()), 0);
  ASSERT_EQ(::symlink("../outside/index.html", (root / "web/empty/index.html").c_str()), 0);
  ASSERT_EQ(::symlink("missing", (root / "web/dangling").c_str()), 0);

  struct Case {
    const char* path;
    const char* body;  // null: not found
    const char* type = "";
  };
  // Percent escapes are decoded before the path is judged: %6D is served as "m", whereas escaped
  // dots, slashes, a backslash or a NUL byte are refused, as are broken escapes such as %zz. A
  // doubled slash counts as one.
  const Case cases[] = {
      {"/", "<p>home", "text/html; charset=utf-8"},
      {"/index.html", "<p>home", "text/html; charset=utf-8"},
      {"/app/main.JS", "export {}", "text/javascript"},
      {"/app/%6Dain.JS", "export {}", "text/javascript"},  // an encoded letter is just a letter
      {"/alias.js", "export {}", "text/javascript"},       // a link that stays inside
      {"/app//main.JS", "export {}", "text/javascript"},
      {"/missing.html", nullptr},
      {"/app", nullptr},  // a folder without index.html
      {"/../secret.txt", nullptr},
      {"/app/../../secret.txt", nullptr},
      {"/%2e%2e/secret.txt", nullptr},
      {"/%2E%2E/secret.txt", nullptr},
      {"/.%2e/secret.txt", nullptr},
      {"/..%2fsecret.txt", nullptr},
      {"/app%2f..%2f..%2fsecret.txt", nullptr},
      {"/..%5csecret.txt", nullptr},
      {"/index.html%00.png", nullptr},
      {"/bad%zz", nullptr},
      {"/trailing%2", nullptr},
      {"/up.txt", nullptr},          // a link to a file outside
      {"/out/index.html", nullptr},  // through a linked folder outside
      {"/out", nullptr},
      {"/empty", nullptr},  // an index.html that is a link outside
      {"/dangling", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto file = load_page_file(root / "web", c.path);
    if (!c.body) {
      ASSERT_FALSE(file);
      // Each refusal reads the same, so the answer does not tell a page whether a file exists
      // outside the folder.
      EXPECT_EQ(file.error().text, "not found");
      continue;
    }
    ASSERT_TRUE(file) << file.error().text;
    EXPECT_EQ(file->bytes, c.body);
    EXPECT_EQ(file->mime_type, c.type);
  }
}

TEST(ContentAddress, MimeTypesFollowTheExtension) {
  // Only a dot in the last part of the path begins an extension, which is why "dir.js/file" gets
  // the same type as a name without one.
  const std::pair<const char*, const char*> cases[] = {
      {"a.css", "text/css"},
      {"a.mjs", "text/javascript"},
      {"a.svg", "image/svg+xml"},
      {"a.wasm", "application/wasm"},
      {"a.d.ts", "text/plain; charset=utf-8"},
      {"noext", "application/octet-stream"},
      {"dir.js/file", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(page_mime_type(name), type) << name;
}

}  // namespace
}  // namespace zorva::shell
