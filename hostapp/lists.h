// The host's list service and the lists it makes.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame/com.h"
#include "frame/host/service_factory_intf.h"

namespace vvhost {

using vv::ComPtr;

class NamedClassList final : public vv::Implements<vv::RefCountedObject, vv::INamedClassList> {
 public:
  const vv::ClassRef* GetClass(int index) override;
  void SetClass(int index, const vv::ClassRef* cls) override;
  void Add(const std::string& name, const vv::ClassRef* cls) override;
  int IndexOf(const std::string& name) override;
  void Delete(int index) override;

  // The host's own view of the list.
  int Count() const { return static_cast<int>(entries_.size()); }
  const std::string& Name(int index) const;
  // Removes every entry whose class satisfies pred; answers how many went.
  template <class Pred>
  int RemoveIf(Pred pred) {
    int removed = 0;
    for (size_t i = entries_.size(); i-- > 0;)
      if (pred(entries_[i].second)) {
        entries_.erase(entries_.begin() + static_cast<long>(i));
        ++removed;
      }
    return removed;
  }

 private:
  void CheckIndex(int index) const;
  std::vector<std::pair<std::string, const vv::ClassRef*>> entries_;
};

class NamedValueList final : public vv::Implements<vv::RefCountedObject, vv::INamedValueList> {
 public:
  void SetValueCount(int count) override;
  void SetValues(const std::string& name, const std::vector<std::string>& values) override;
  std::string GetValue(const std::string& name, int index) override;
  void Remove(const std::string& name) override;
  // The position of name in the upper-cased order of the names.
  int IndexOf(const std::string& name) override;
  void Delete(int index) override;

 private:
  int valueCount_ = 1;
  // Keyed by the upper-cased name.
  std::map<std::string, std::vector<std::string>> values_;
};

class StringList final : public vv::Implements<vv::RefCountedObject, vv::IStringList> {
 public:
  int Add(const std::string& text) override;
  int Count() override { return static_cast<int>(items.size()); }
  std::string Get(int index) override;
  int IndexOf(const std::string& text) override;

  std::vector<std::string> items;
};

class ListService final : public vv::Implements<vv::RefCountedObject, vv::IListService> {
 public:
  ComPtr<vv::INamedClassList> NewNamedClassList(int size) override;
  ComPtr<vv::INamedValueList> NewNamedValueList(int size) override;
  ComPtr<vv::IStringList> NewStringList() override;

  // Every named-class list made so far, in order (the library's registry among them).
  const std::vector<ComPtr<NamedClassList>>& ClassLists() const { return classLists_; }
  // The size asked for each named-class list, in the same order.
  const std::vector<int>& ClassListSizes() const { return classListSizes_; }

 private:
  std::vector<ComPtr<NamedClassList>> classLists_;
  std::vector<int> classListSizes_;
};

}  // namespace vvhost
