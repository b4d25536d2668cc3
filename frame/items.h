// Item lists: reference-counted lists of interfaces from which every item list of
// the library derives. TItemsImpl<I> implements IItems for any interface I that
// derives from IItems, so that a typed list (companies, fill modes, column sets,
// help items) adds its own operations after IItems' without a second IItems:
//
//   struct IThings : IItems { ...typed operations... };
//   class TThings : public TItemsImpl<IThings> { ... };
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "frame/com.h"

namespace vv {

// The kinds of change an item list notifies.
enum class ItemNotification { kAdded = 0, kExtracted = 1, kDeleted = 2 };

// Called after an entry is added, and before a deleted entry's interface is
// released (so the handler may still read it).
using ItemsNotifyEvent = std::function<void(IInterface* item, ItemNotification kind)>;

struct IItems : IInterface {
  static constexpr Guid kIID = "{0D9245BA-BE8E-4BD3-A675-9062D92C523F}"_guid;
  using Parent = IInterface;

  // The interface of entry index; none when index is outside the list.
  virtual ComPtr<IInterface> GetItem(int index) = 0;
  virtual int GetCount() = 0;
  virtual ItemsNotifyEvent GetOnNotify() = 0;
  virtual void SetOnNotify(ItemsNotifyEvent handler) = 0;
  // Entry index takes item (counted before the old one is released); an index
  // outside the list raises EListError.
  virtual void SetItem(int index, IInterface* item) = 0;
  virtual void Reserved() = 0;
  // Releases every entry's interface and empties the list.
  virtual void Clear() = 0;
  // Releases and removes entry index; an index outside raises EListError.
  virtual void Delete(int index) = 0;
  // Swaps two entries; both must lie in the list, else EListError.
  virtual void Exchange(int index1, int index2) = 0;
  // Appends item (counted) and answers its index.
  virtual int Add(IInterface* item) = 0;
};

template <class I>
class TItemsImpl : public Implements<RefCountedObject, I> {
  static_assert(std::is_base_of_v<IItems, I>, "an item list implements IItems");

 public:
  // The typed Add and SetItem of I stay visible beside the untyped ones below.
  using I::Add;
  using I::SetItem;
  ComPtr<IInterface> GetItem(int index) override {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<size_t>(index)];
  }
  int GetCount() final { return Count(); }
  ItemsNotifyEvent GetOnNotify() override { return onNotify_; }
  void SetOnNotify(ItemsNotifyEvent handler) override { onNotify_ = std::move(handler); }
  void SetItem(int index, IInterface* item) override {
    CheckIndex(index);
    items_[static_cast<size_t>(index)] = item;
  }
  void Reserved() final {}
  void Clear() override {
    while (!items_.empty()) RemoveAt(items_.size() - 1);
  }
  void Delete(int index) override {
    CheckIndex(index);
    RemoveAt(static_cast<size_t>(index));
  }
  void Exchange(int index1, int index2) override {
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
  }
  int Add(IInterface* item) final {
    items_.emplace_back(item);
    Notify(item, ItemNotification::kAdded);
    return Count() - 1;
  }

  // Entry index as the typed interface T, or none.
  template <class T>
  ComPtr<T> ItemAs(int index) {
    ComPtr<IInterface> item = GetItem(index);
    return QueryAs<T>(item.get());
  }

 protected:
  ~TItemsImpl() override { items_.clear(); }

  int Count() const { return static_cast<int>(items_.size()); }
  void CheckIndex(int index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
  }
  void Notify(IInterface* item, ItemNotification kind) {
    if (onNotify_) onNotify_(item, kind);
  }

 private:
  void RemoveAt(size_t index) {
    ComPtr<IInterface> held = std::move(items_[index]);
    items_.erase(items_.begin() + static_cast<long>(index));
    Notify(held.get(), ItemNotification::kDeleted);
  }

  std::vector<ComPtr<IInterface>> items_;
  ItemsNotifyEvent onNotify_;
};

// The plain item list, as the host registers it under IItems' service name.
class TItems final : public TItemsImpl<IItems> {};

// A new item list made by the host's factory (CreateService under IItems' service
// name), or none when the factory cannot make one.
ComPtr<IItems> NewItems();

}  // namespace vv
