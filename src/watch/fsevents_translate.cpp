/*
 * Turns one FSEvents notification into change records by testing its flags against a fixed table.
 * One notification can carry several flags, because the system may merge changes to a path, so the
 * records follow the table's order and say nothing about which change came first.
 */
#include "watch/fsevents_translate.h"

#include "common/paths.h"

namespace zorva::watch::fsevents {
namespace {

// Item kind precedence: folder, then file, then the link-like kinds.
ItemKind item_kind(std::uint32_t flags) {
  if (flags & kItemIsDir) return ItemKind::Folder;
  if (flags & kItemIsFile) return ItemKind::File;
  if (flags & (kItemIsSymlink | kItemIsHardlink | kItemCloned)) return ItemKind::Other;
  return ItemKind::Any;
}

}  // namespace

std::vector<ChangeRecord> translate(std::string_view watched_real_path, std::string_view path,
                                    std::uint32_t flags) {
  std::vector<ChangeRecord> records;
  if (!is_below_or_same(path, watched_real_path) || (flags & kHistoryDone)) return records;
  // Flags without a row, such as kUserDropped or kOwnEvent, add no record. The item type flags
  // only fill in the detail of the created and removed rows.
  const std::pair<std::uint32_t, ChangeKind> table[] = {
      {kMustScanSubDirs, ChangeKind::other()},
      {kRootChanged, ChangeKind::rename(RenameMode::From)},
      {kMount, ChangeKind::create(ItemKind::Other)},
      {kUnmount, ChangeKind::remove(ItemKind::Other)},
      {kItemCreated, ChangeKind::create(item_kind(flags))},
      {kItemRemoved, ChangeKind::remove(item_kind(flags))},
      {kItemRenamed, ChangeKind::rename(RenameMode::Any)},
      {kItemInodeMetaMod, ChangeKind::metadata(MetadataKind::Any)},
      {kItemFinderInfoMod, ChangeKind::metadata(MetadataKind::Other)},
      {kItemChangeOwner, ChangeKind::metadata(MetadataKind::Ownership)},
      {kItemXattrMod, ChangeKind::metadata(MetadataKind::Extended)},
      {kItemModified, ChangeKind::data(DataChange::Content)},
  };
  // Flags 0x11100 (created, modified, file) give "Create(File)" and then "Modify(Data(Content))".
  // Each record holds its own copy of the path, so it can outlive the caller's view.
  for (const auto& [flag, kind] : table)
    if (flags & flag) records.push_back({kind, {std::string(path)}});
  return records;
}

}  // namespace zorva::watch::fsevents
