/*
 * Checks translate(), which turns one path and its FSEvents flag word into zero or more change
 * records. kinds() reduces those records to their kind texts, checking on the way that each
 * carries just the input path. The flag table compares the texts in order, so the sequence of
 * records matters as well as their kinds. The second test keeps the flags fixed and varies root
 * and path, so the path filter alone decides whether the result is empty.
 */
#include "watch/fsevents_translate.h"

#include <gtest/gtest.h>

namespace zorva::watch::fsevents {
namespace {

std::vector<std::string> kinds(std::string_view root, std::string_view path, std::uint32_t flags) {
  std::vector<std::string> out;
  for (const ChangeRecord& record : translate(root, path, flags)) {
    // EXPECT and not ASSERT: a fatal assertion returns without a value, so it does not compile in
    // a function that returns the texts.
    EXPECT_EQ(record.paths, std::vector<std::string>{std::string(path)});
    out.push_back(kind_text(record.kind));
  }
  return out;
}

TEST(FsEventsTranslate, FlagTable) {
  using V = std::vector<std::string>;
  struct Case {
    std::uint32_t flags;
    V kinds;
  };
  // When several type bits are set, folder wins over file and file over symlink. Combined flags
  // give their records in a fixed order, whatever order they are written in here: rescan, create,
  // remove, metadata, content. kHistoryDone empties the result even beside a create.
  const Case cases[] = {
      {kMustScanSubDirs, {"Other"}},
      {kRootChanged, {"Modify(Name(From))"}},
      {kMount, {"Create(Other)"}},
      {kUnmount, {"Remove(Other)"}},
      {kItemCreated | kItemIsDir, {"Create(Folder)"}},
      {kItemCreated | kItemIsFile, {"Create(File)"}},
      {kItemCreated | kItemIsDir | kItemIsFile, {"Create(Folder)"}},
      {kItemCreated | kItemIsSymlink, {"Create(Other)"}},
      {kItemCreated | kItemIsHardlink, {"Create(Other)"}},
      {kItemCreated | kItemCloned, {"Create(Other)"}},
      {kItemCreated | kItemIsFile | kItemIsSymlink, {"Create(File)"}},
      {kItemCreated, {"Create(Any)"}},
      {kItemRemoved | kItemIsFile, {"Remove(File)"}},
      {kItemRemoved | kItemIsDir, {"Remove(Folder)"}},
      {kItemRemoved, {"Remove(Any)"}},
      {kItemRenamed | kItemIsFile, {"Modify(Name(Any))"}},
      {kItemInodeMetaMod, {"Modify(Metadata(Any))"}},
      {kItemFinderInfoMod, {"Modify(Metadata(Other))"}},
      {kItemChangeOwner, {"Modify(Metadata(Ownership))"}},
      {kItemXattrMod, {"Modify(Metadata(Extended))"}},
      {kItemModified, {"Modify(Data(Content))"}},
      {kItemCreated | kItemInodeMetaMod | kItemModified | kItemIsFile,
       {"Create(File)", "Modify(Metadata(Any))", "Modify(Data(Content))"}},
      {kMustScanSubDirs | kItemModified | kItemRemoved | kItemCreated | kItemIsFile,
       {"Other", "Create(File)", "Remove(File)", "Modify(Data(Content))"}},
      {kHistoryDone | kItemCreated | kItemIsFile, {}},
      {kUserDropped | kKernelDropped | kOwnEvent | kItemIsLastHardlink | kItemIsFile | kItemIsDir, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kinds("/private/tmp/x", "/private/tmp/x/a", c.flags), c.kinds) << std::hex << c.flags;
}

TEST(FsEventsTranslate, WholeComponentPrefix) {
  const std::uint32_t flags = kItemModified;
  struct Case {
    std::string_view root, path;
    bool kept;
  };
  // "/a/bc" begins with the text "/a/b" but is a sibling, so a plain text prefix test would
  // wrongly keep it. The root "/" already ends in a separator: a test that appended another would
  // lose "/anything".
  const Case cases[] = {
      {"/a/b", "/a/b", true}, {"/a/b", "/a/b/c", true}, {"/a/b", "/a/bc", false},
      {"/a/b", "/a", false},  {"/", "/anything", true}, {"/a/b", "/x/a/b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(!translate(c.root, c.path, flags).empty(), c.kept) << c.path;
}

}  // namespace
}  // namespace zorva::watch::fsevents
