/*
 * Backs the list service with three reference-counted containers: a vector of name and class
 * pairs, a map of value rows under upper-cased names, and a plain vector of texts. The service
 * keeps its own reference to each named-class list it makes, so host code can still walk those
 * lists later; the other two kinds are handed to the caller without being remembered.
 */
#include "hostapp/lists.h"

#include <algorithm>
#include <iterator>

#include "frame/text/text.h"

namespace vvhost {

void NamedClassList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) vv::RaiseListIndexError(index);
}

const vv::ClassRef* NamedClassList::GetClass(int index) {
  CheckIndex(index);
  return entries_[static_cast<size_t>(index)].second;
}

void NamedClassList::SetClass(int index, const vv::ClassRef* cls) {
  CheckIndex(index);
  entries_[static_cast<size_t>(index)].second = cls;
}

// Duplicate names are accepted; IndexOf then finds the earliest.
void NamedClassList::Add(const std::string& name, const vv::ClassRef* cls) {
  entries_.emplace_back(name, cls);
}

int NamedClassList::IndexOf(const std::string& name) {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (vv::SameText(entries_[i].first, name)) return static_cast<int>(i);
  return -1;
}

// Later entries move down by one, so a loop that deletes must run from the end, as RemoveIf does.
void NamedClassList::Delete(int index) {
  CheckIndex(index);
  entries_.erase(entries_.begin() + index);
}

const std::string& NamedClassList::Name(int index) const {
  CheckIndex(index);
  return entries_[static_cast<size_t>(index)].first;
}

ComPtr<vv::INamedClassList> ListService::NewNamedClassList(int size) {
  ComPtr<NamedClassList> list = vv::Make<NamedClassList>();
  // Both vectors grow together, so a position means the same list in each.
  classLists_.push_back(list);
  classListSizes_.push_back(size);
  return list;
}

// Names compare with the ASCII letters' case ignored: each is kept under its
// upper-case form.
void NamedValueList::SetValueCount(int count) { valueCount_ = count < 0 ? 0 : count; }

// Each row ends up with exactly valueCount_ texts: with a count of 2, {"a"} is kept as {"a", ""}
// and {"a", "b", "c"} as {"a", "b"}. A later SetValueCount leaves the stored rows as they are.
void NamedValueList::SetValues(const std::string& name, const std::vector<std::string>& values) {
  std::vector<std::string> kept(values.begin(), values.begin() + static_cast<long>(std::min<size_t>(
                                                                   values.size(), static_cast<size_t>(valueCount_))));
  kept.resize(static_cast<size_t>(valueCount_));
  values_[vv::UpperAscii(name)] = std::move(kept);
}

std::string NamedValueList::GetValue(const std::string& name, int index) {
  auto it = values_.find(vv::UpperAscii(name));
  if (it == values_.end() || index < 0 || static_cast<size_t>(index) >= it->second.size()) return "";
  return it->second[static_cast<size_t>(index)];
}

void NamedValueList::Remove(const std::string& name) { values_.erase(vv::UpperAscii(name)); }

int NamedValueList::IndexOf(const std::string& name) {
  auto it = values_.find(vv::UpperAscii(name));
  return it == values_.end() ? -1 : static_cast<int>(std::distance(values_.begin(), it));
}

// An index out of range is ignored here, while NamedClassList::Delete raises.
void NamedValueList::Delete(int index) {
  if (index < 0 || static_cast<size_t>(index) >= values_.size()) return;
  values_.erase(std::next(values_.begin(), index));
}

ComPtr<vv::INamedValueList> ListService::NewNamedValueList(int /*size*/) {
  return vv::Make<NamedValueList>();
}

ComPtr<vv::IStringList> ListService::NewStringList() { return vv::Make<StringList>(); }

int StringList::Add(const std::string& text) {
  items.push_back(text);
  return static_cast<int>(items.size()) - 1;
}

std::string StringList::Get(int index) {
  return index >= 0 && index < Count() ? items[static_cast<size_t>(index)] : std::string();
}

// Case counts here, unlike in the two named lists.
int StringList::IndexOf(const std::string& text) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) return static_cast<int>(i);
  return -1;
}

}  // namespace vvhost
