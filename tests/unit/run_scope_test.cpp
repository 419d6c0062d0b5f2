/*
 * Checks which paths a scope admits after files and folders are chosen, on a real tree with links,
 * hidden names and glob characters in names. The glob matcher and its escaping are tested first
 * because they later serve as a second opinion: one test writes each choice as patterns and
 * expects the scope to give the same verdict. The fixture builds the tree anew for each test that
 * uses it. A scope starts empty, so choices come before the checks that rely on them.
 */
#include "permissions/run_scope.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "support/path_glob.h"
#include "support/temp_dir.h"

namespace zorva::permissions {
namespace {

using test::escape_pattern;
using test::path_matches;

TEST(PathMatches, PatternRules) {
  struct Case {
    std::string_view pattern, path;
    bool matches;
  };
  const Case cases[] = {
      {"/a/*", "/a/b", true},          {"/a/*", "/a/b/c", false},  // "*" never crosses "/"
      {"/a/*", "/a/.b", false},                                    // nor matches a leading "."
      {"/a/.*", "/a/.b", true},                                    // spelled out, it does
      {"/a/**", "/a", true},           {"/a/**", "/a/b/c/d", true},
      {"/a/**", "/a/b/.git/x", false},  // "**" passes no hidden folder
      {"/a/**/d", "/a/b/c/d", true},   {"/a/**/d", "/a/d", true},
      {"/a/b?", "/a/bc", true},        {"/a/b?", "/a/b/", false},
      {"/a/[bc]x", "/a/cx", true},     {"/a/[!bc]x", "/a/cx", false},
      {"/a/[a-c]x", "/a/bx", true},    {"/a/[*]", "/a/*", true},
      {"/a/[*]", "/a/b", false},       {"/A/b", "/a/b", false},  // case counts where the file system counts it
  };
  for (const Case& c : cases) EXPECT_EQ(path_matches(c.pattern, c.path, {}), c.matches) << c.pattern << " ~ " << c.path;
  EXPECT_TRUE(path_matches("/A/b", "/a/B", {.fold_ascii_case = true}));
  EXPECT_TRUE(path_matches("/a/*", "/a/.b", {.literal_leading_dot = false}));
}

TEST(PathMatches, EscapedNamesMatchOnlyThemselves) {
  const std::string pattern = escape_pattern("/d/a[1]*?.txt");
  EXPECT_TRUE(path_matches(pattern, "/d/a[1]*?.txt", {}));
  // Each name catches a different gap in the escaping: the first would match if nothing were
  // escaped, the second if "*" and "?" stayed wild, the third if "[1]" were still a class standing
  // for "1".
  for (const char* other : {"/d/a1x!.txt", "/d/a[1]xy.txt", "/d/a1*?.txt"})
    EXPECT_FALSE(path_matches(pattern, other, {})) << other;
}

TEST(LexicallyClean, RepeatedSeparatorsAndDots) {
  EXPECT_EQ(lexically_clean("/a//./b///c/."), "/a/b/c");
  EXPECT_EQ(lexically_clean("a/./b/"), "a/b");
  EXPECT_EQ(lexically_clean("/"), "/");
  // ".." stays, because text alone cannot resolve it: if /a is a link, /a/.. is the parent of its
  // target, not "/".
  EXPECT_EQ(lexically_clean("/a/../b"), "/a/../b");
}

class Scope : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary folder may itself lie behind a link. Checked paths come back resolved, so
    // expected ones built on root must start from the resolved form too.
    root = std::filesystem::canonical(dir.path()).string();
    for (const char* folder : {"A/sub/deeper", "A/sub/.hidden", "A/.git", "B/inner", "outside", "T"})
      test::make_dirs(root + "/" + folder);
    for (const char* file : {"A/sub/deeper/f", "A/sub/.hidden/f", "A/.git/config", "A/top", "B/direct", "B/.env",
                             "B/inner/deep", "outside/secret", "T/f", "glob/a[1]*.txt", "glob/a1x.txt", "Case.txt"})
      test::write_text(root + "/" + file, "");
    // Target first, link second, the order symlink takes. /outside/new.txt is not among the files
    // made, so /A/dangling-out points at nothing. A throw here fails the test before its body runs
    // on half a tree.
    for (const auto& [target, link] : {std::pair{"/outside", "/A/to-outside"},
                                       std::pair{"/outside/new.txt", "/A/dangling-out"}, std::pair{"/T", "/L"}})
      if (::symlink((root + target).c_str(), (root + link).c_str()) != 0) throw std::runtime_error("symlink failed");
  }
  test::TempDir dir;
  std::string root;
};

TEST_F(Scope, GrowsOnlyWithWhatWasChosen) {
  RunScope scope;
  EXPECT_EQ(scope.check(root + "/A/top").error().text, "forbidden path: " + root + "/A/top")
      << "nothing is allowed before a choice";
  scope.allow_folder(root + "/A", true);
  scope.allow_folder(root + "/B", false);
  scope.allow_file(root + "/glob/a[1]*.txt");
  scope.allow_file(root + "/Case.txt");
  scope.allow_folder(root + "/L", true);              // chosen through a link
  scope.allow_file(root + "/A/sub/deeper/new-file");  // a save dialog's new name
  struct Case {
    std::string path;
    bool accepted;
  };
  const Case cases[] = {
      {"/A", true},
      {"/A/top", true},
      {"/A/sub/deeper/f", true},  // two levels below
      {"/A/sub/deeper/not-yet/created.txt", true},
      {"/A//./sub///deeper/./f", true},      // repeated separators and "."
      {"/A/.git/config", false},             // a hidden folder must be chosen itself
      {"/A/sub/.hidden/f", false},           // also two levels down
      {"/A/to-outside/secret", false},       // a link that leads out, target existing
      {"/A/dangling-out", false},            // a link that leads out, target not there yet
      {"/A/to-outside/x/y/new.txt", false},  // a new path under a link that leads out
      {"/B/direct", true},
      {"/B/inner", true},
      {"/B/inner/deep", false},  // direct entries only
      {"/B/.env", false},
      {"/glob/a[1]*.txt", true},
      {"/glob/a1x.txt", false},  // the chosen name's "*" is just a character
      {"/case.txt", false},      // another name on a case-sensitive file system
      {"/L/f", true},            // the link's target is what was chosen
      {"/T/f", true},
      {"/outside/secret", false},
  };
  for (const Case& c : cases) {
    const auto checked = scope.check(root + c.path);
    EXPECT_EQ(bool(checked), c.accepted) << c.path;
    if (!checked) {
      // The message repeats the path as it was asked for, not where it leads: a refused
      // /A/to-outside/secret is not reported as /outside/secret.
      EXPECT_EQ(checked.error().text, "forbidden path: " + root + c.path);
    }
  }
  // Asked by the link's name, the scope answers with the target's, so a change of /L after the
  // check does not change what this value names.
  EXPECT_EQ(scope.check(root + "/L/f").value().whole(), root + "/T/f") << "the path as checked is what to operate on";
}

TEST_F(Scope, DecidesAsTheChoicesPatternsWould) {
  // Each choice as the patterns it stands for: the path as received and in
  // canonical form, escaped, with the reach's suffix.
  struct ScopeEntry {
    std::string path, suffix;
  };
  const ScopeEntry choices[] = {
      {"/A", "/**"}, {"/B", "/*"}, {"/L", "/**"}, {"/glob/a[1]*.txt", ""}, {"/A//sub/./x", ""}};
  RunScope scope;
  std::vector<std::string> patterns;
  for (const ScopeEntry& choice : choices) {
    const std::string path = root + choice.path;
    if (choice.suffix.empty()) {
      scope.allow_file(path);
    } else {
      scope.allow_folder(path, choice.suffix == "/**");
    }
    // The forms differ for /L, which yields patterns for both /L and /T. Where they agree the
    // patterns are merely doubled, which any_of does not mind.
    for (const std::string& form : {lexically_clean(path), prepare_path(path).value()}) {
      patterns.push_back(escape_pattern(form));
      if (!choice.suffix.empty()) patterns.push_back(escape_pattern(form) + choice.suffix);
    }
  }
  for (const char* path : {"/A", "/A/top", "/A/sub/x", "/A/sub/deeper/f", "/A/.git/config", "/A/sub/.hidden/f",
                           "/A/to-outside/secret", "/A/dangling-out", "/B", "/B/direct", "/B/inner/deep", "/B/.env",
                           "/L/f", "/T/f", "/T", "/glob/a[1]*.txt", "/glob/a1x.txt", "/", "/outside/secret"}) {
    const std::string prepared = prepare_path(root + path).value();
    const bool by_patterns =
        std::ranges::any_of(patterns, [&](const std::string& p) { return path_matches(p, prepared, {}); });
    EXPECT_EQ(bool(scope.check(root + path)), by_patterns) << path;
  }
}

TEST_F(Scope, FoldsCaseOnlyForACaseInsensitiveFileSystem) {
  // False means that case does not count. The scope is told this and does not ask the disk, so
  // /CASE.txt is admitted even where no such file exists.
  RunScope folding(false);
  folding.allow_file(root + "/Case.txt");
  EXPECT_TRUE(folding.check(root + "/Case.txt"));
  EXPECT_TRUE(folding.check(root + "/CASE.txt")) << "where the file system folds case, so does the scope";
  // Folding still compares the whole name: a longer one that begins with the chosen name stays
  // refused.
  EXPECT_FALSE(folding.check(root + "/Case.txt.bak"));
}

}  // namespace
}  // namespace zorva::permissions
