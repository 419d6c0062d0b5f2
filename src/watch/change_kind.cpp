/*
 * Builds the text of a change kind from name tables indexed by enum value, and lists the kinds
 * that have distinct texts. The text is put together from the inside out: the helper for the
 * access or modify branch renders its own level, and kind_text wraps the result in the top-level
 * name. The tag at each level decides which detail field is read; the others are ignored.
 */
#include "watch/change_kind.h"

#include <string_view>

namespace zorva::watch {
namespace {

// Each table repeats its enum's members in declaration order. Adding or moving a member in the
// header needs the same change here, or texts go wrong.
constexpr std::string_view kTop[] = {"Any", "Access", "Create", "Modify", "Remove", "Other"};
constexpr std::string_view kAccess[] = {"Any", "Read", "Open", "Close", "Other"};
constexpr std::string_view kAccessMode[] = {"Any", "Execute", "Read", "Write", "Other"};
constexpr std::string_view kItem[] = {"Any", "File", "Folder", "Other"};
constexpr std::string_view kModify[] = {"Any", "Data", "Metadata", "Name", "Other"};
constexpr std::string_view kData[] = {"Any", "Size", "Content", "Other"};
constexpr std::string_view kMetadata[] = {"Any", "AccessTime", "WriteTime", "Permissions",
                                          "Ownership", "Extended", "Other"};
constexpr std::string_view kRename[] = {"Any", "To", "From", "Both", "Other"};

// The index is not checked against N, so the value must be a declared member of the enum that
// belongs to the table.
template <std::size_t N, class E>
std::string_view name(const std::string_view (&names)[N], E value) {
  return names[static_cast<std::size_t>(value)];
}

std::string with_detail(std::string_view outer, std::string_view inner) {
  return std::string(outer) + "(" + std::string(inner) + ")";
}

std::string access_text(const AccessKind& access) {
  const std::string_view tag = name(kAccess, access.tag);
  // Only these two tags carry a mode: opening for reading gives "Open(Read)", while a plain read
  // stays "Read".
  if (access.tag == AccessKind::Tag::Open || access.tag == AccessKind::Tag::Close)
    return with_detail(tag, name(kAccessMode, access.mode));
  return std::string(tag);
}

std::string modify_text(const ModifyKind& modify) {
  const std::string_view tag = name(kModify, modify.tag);
  switch (modify.tag) {
    case ModifyKind::Tag::Data: return with_detail(tag, name(kData, modify.data));
    case ModifyKind::Tag::Metadata: return with_detail(tag, name(kMetadata, modify.metadata));
    case ModifyKind::Tag::Name: return with_detail(tag, name(kRename, modify.rename));
    // Any and Other have no detail and stand without parentheses.
    default: return std::string(tag);
  }
}

}  // namespace

// For a content change, modify_text returns "Data(Content)" and the outer call makes it
// "Modify(Data(Content))". Kinds that differ only in fields their tag does not use get the same
// text.
std::string kind_text(const ChangeKind& kind) {
  const std::string_view tag = name(kTop, kind.tag);
  switch (kind.tag) {
    case ChangeKind::Tag::Access: return with_detail(tag, access_text(kind.access));
    case ChangeKind::Tag::Create:
    case ChangeKind::Tag::Remove: return with_detail(tag, name(kItem, kind.item));
    case ChangeKind::Tag::Modify: return with_detail(tag, modify_text(kind.modify));
    default: return std::string(tag);
  }
}

// The loop bounds are the member counts of the enums, written as numbers, so a new member must
// raise its bound too. The total is 1 for Any, 13 for Access, 4 for Create, 18 for Modify, 4 for
// Remove and 1 for Other, which makes 41.
std::vector<ChangeKind> all_change_kinds() {
  using Tag = ChangeKind::Tag;
  std::vector<ChangeKind> kinds;
  kinds.push_back({Tag::Any});
  for (int a = 0; a < 5; ++a) {
    const auto access_tag = static_cast<AccessKind::Tag>(a);
    if (access_tag == AccessKind::Tag::Open || access_tag == AccessKind::Tag::Close) {
      // Open and Close give five kinds each, one per mode; the other three access tags give one
      // each.
      for (int m = 0; m < 5; ++m) kinds.push_back({Tag::Access, {access_tag, static_cast<AccessMode>(m)}});
    } else {
      kinds.push_back({Tag::Access, {access_tag}});
    }
  }
  for (int i = 0; i < 4; ++i) kinds.push_back(ChangeKind::create(static_cast<ItemKind>(i)));
  // The default detail makes this "Modify(Any)", the first of the Modify group; "Modify(Other)"
  // closes it below.
  kinds.push_back({Tag::Modify});
  for (int d = 0; d < 4; ++d) kinds.push_back(ChangeKind::data(static_cast<DataChange>(d)));
  for (int m = 0; m < 7; ++m) kinds.push_back(ChangeKind::metadata(static_cast<MetadataKind>(m)));
  for (int r = 0; r < 5; ++r) kinds.push_back(ChangeKind::rename(static_cast<RenameMode>(r)));
  kinds.push_back({Tag::Modify, {}, ItemKind::Any, {ModifyKind::Tag::Other}});
  for (int i = 0; i < 4; ++i) kinds.push_back(ChangeKind::remove(static_cast<ItemKind>(i)));
  kinds.push_back(ChangeKind::other());
  return kinds;
}

}  // namespace zorva::watch
