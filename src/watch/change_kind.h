#pragma once
// The kinds of change a watch reports: a small tree of enumerations whose text
// is each level's name with the detail in parentheses, e.g. "Create(File)",
// "Modify(Data(Content))", "Access(Open(Any))". 41 texts in all.

#include <string>
#include <vector>

namespace zorva::watch {

enum class AccessMode { Any, Execute, Read, Write, Other };
enum class ItemKind { Any, File, Folder, Other };
enum class DataChange { Any, Size, Content, Other };
enum class MetadataKind { Any, AccessTime, WriteTime, Permissions, Ownership, Extended, Other };
enum class RenameMode { Any, To, From, Both, Other };

struct AccessKind {
  enum class Tag { Any, Read, Open, Close, Other } tag = Tag::Any;
  AccessMode mode = AccessMode::Any;  // for Open and Close
};

struct ModifyKind {
  enum class Tag { Any, Data, Metadata, Name, Other } tag = Tag::Any;
  DataChange data = DataChange::Any;              // for Data
  MetadataKind metadata = MetadataKind::Any;      // for Metadata
  RenameMode rename = RenameMode::Any;            // for Name
};

struct ChangeKind {
  enum class Tag { Any, Access, Create, Modify, Remove, Other } tag = Tag::Any;
  AccessKind access;   // for Access
  ItemKind item = ItemKind::Any;  // for Create and Remove
  ModifyKind modify;   // for Modify

  static ChangeKind create(ItemKind item) { return {Tag::Create, {}, item, {}}; }
  static ChangeKind remove(ItemKind item) { return {Tag::Remove, {}, item, {}}; }
  static ChangeKind other() { return {Tag::Other, {}, ItemKind::Any, {}}; }
  static ChangeKind data(DataChange change) { return {Tag::Modify, {}, ItemKind::Any, {ModifyKind::Tag::Data, change}}; }
  static ChangeKind metadata(MetadataKind kind) {
    return {Tag::Modify, {}, ItemKind::Any, {ModifyKind::Tag::Metadata, DataChange::Any, kind}};
  }
  static ChangeKind rename(RenameMode mode) {
    return {Tag::Modify, {}, ItemKind::Any,
            {ModifyKind::Tag::Name, DataChange::Any, MetadataKind::Any, mode}};
  }
  static ChangeKind close(AccessMode mode) { return {Tag::Access, {AccessKind::Tag::Close, mode}, ItemKind::Any, {}}; }
};

std::string kind_text(const ChangeKind& kind);

// Every kind, in declaration order (for tests and documentation).
std::vector<ChangeKind> all_change_kinds();

}  // namespace zorva::watch
