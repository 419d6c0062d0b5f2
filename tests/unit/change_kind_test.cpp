/*
 * Pins the exact text the watch code gives for change kinds, watch errors and the JSON payload of
 * a change. The payload carries the same kind text as the list of kinds, so renaming a kind such
 * as Create(File) breaks both checks. Paths are escaped by two different rules: a diagnostic style
 * for errors and JSON for payloads.
 */
#include "watch/change_kind.h"

#include <gtest/gtest.h>

#include "watch/change.h"

namespace zorva::watch {
namespace {

// Whole vectors are compared, so the order all_change_kinds() yields counts as much as the
// wording: each group opens with its Any form and closes with Other.
TEST(ChangeKind, AllFortyOneTexts) {
  std::vector<std::string> texts;
  for (const ChangeKind& kind : all_change_kinds()) texts.push_back(kind_text(kind));
  const std::vector<std::string> expected = {
      "Any",
      "Access(Any)",
      "Access(Read)",
      "Access(Open(Any))",
      "Access(Open(Execute))",
      "Access(Open(Read))",
      "Access(Open(Write))",
      "Access(Open(Other))",
      "Access(Close(Any))",
      "Access(Close(Execute))",
      "Access(Close(Read))",
      "Access(Close(Write))",
      "Access(Close(Other))",
      "Access(Other)",
      "Create(Any)",
      "Create(File)",
      "Create(Folder)",
      "Create(Other)",
      "Modify(Any)",
      "Modify(Data(Any))",
      "Modify(Data(Size))",
      "Modify(Data(Content))",
      "Modify(Data(Other))",
      "Modify(Metadata(Any))",
      "Modify(Metadata(AccessTime))",
      "Modify(Metadata(WriteTime))",
      "Modify(Metadata(Permissions))",
      "Modify(Metadata(Ownership))",
      "Modify(Metadata(Extended))",
      "Modify(Metadata(Other))",
      "Modify(Name(Any))",
      "Modify(Name(To))",
      "Modify(Name(From))",
      "Modify(Name(Both))",
      "Modify(Name(Other))",
      "Modify(Other)",
      "Remove(Any)",
      "Remove(File)",
      "Remove(Folder)",
      "Remove(Other)",
      "Other",
  };
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(texts.size(), 41u);
}

TEST(WatchErrorText, DiagnosticForm) {
  struct Case {
    WatchError error;
    std::string text;
  };
  // Without paths the "about" part is left out, while one empty path still shows as [""]. The
  // third path passes its length, 11, because it ends in a NUL that a plain C string would lose.
  const Case cases[] = {
      {{"No path was found.", {"/tmp/none"}}, R"(No path was found. about ["/tmp/none"])"},
      {{"No path was found.", {""}}, R"(No path was found. about [""])"},
      {{"No path was found.", {std::string("a\"b\\c\td\ne\r\0", 11)}},
       R"(No path was found. about ["a\"b\\c\td\ne\r\0"])"},
      {{"OS file watch limit reached.", {"/a", "/b\x01"}}, R"(OS file watch limit reached. about ["/a", "/b\u{1}"])"},
      {{"Permission denied (os error 13)", {}}, "Permission denied (os error 13)"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_text(c.error), c.text);
}

TEST(FsChangePayload, KindThenPaths) {
  const ChangeRecord created{ChangeKind::create(ItemKind::File), {"/data/notes/a.md"}};
  EXPECT_EQ(fs_change_payload(created), R"j({"kind":"Create(File)","paths":["/data/notes/a.md"]})j");
  // The byte FF is not valid UTF-8, so it becomes U+FFFD (EF BF BD); the quote gets a JSON
  // backslash.
  const ChangeRecord odd{ChangeKind::other(), {"/x\xFF\"y"}};
  EXPECT_EQ(fs_change_payload(odd), "{\"kind\":\"Other\",\"paths\":[\"/x\xEF\xBF\xBD\\\"y\"]}");
}

}  // namespace
}  // namespace zorva::watch
