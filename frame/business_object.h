// Business objects: the base of every service manager and most item classes.
//
// A business object counts its own references (it lives exactly as long as its
// last interface reference), exposes its published properties (frame/prop_info.h)
// by index and by name as text, and copies and clears them in bulk.
//
// Two kinds of lookup by name are kept apart: IndexOfProp and
// GetPropDataTypeByName search the object's property list (which a list given at
// construction may replace); GetPropTextByName, SetPropTextByName, HasProp and the
// source side of AssignProps search the published properties of the object's class.
// Letter case is ignored in both.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "frame/class_ref.h"
#include "frame/com.h"
#include "frame/prop_info.h"

namespace vv {

class TBusinessObject;

struct IBusinessObject : IInterface {
  static constexpr Guid kIID = "{925E9B5F-73A0-40C5-BA2A-36DFC8282801}"_guid;
  using Parent = IInterface;

  // The free text the object holds for its users.
  virtual std::string GetTag() = 0;
  // The object's own reference count.
  virtual int32_t GetRefCount() = 0;
  // The type code of the property at index in the list (-1 outside the list):
  // 0 Integer, 1 text and characters, 2 other floats, 3 Currency, 4 TDate, 5 TTime,
  // 6 TDateTime, 8 enumerations, 9 sets, 10 classes, 11 methods, 12 static arrays,
  // 13 variants, 14 records, 15 interfaces, 16 Int64, 17 dynamic arrays, -1 others.
  virtual int32_t GetPropDataType(int32_t index) = 0;
  // The type code of the first property of the list with that name, or -1.
  virtual int32_t GetPropDataTypeByName(const std::string& name) = 0;
  virtual int32_t GetPropCount() = 0;
  // The name of the property at index; "" outside the list.
  virtual std::string GetPropName(int32_t index) = 0;
  // The property at index as text; "" outside the list, and for records, static
  // arrays and interfaces. A dynamic array raises EVariantError.
  virtual std::string GetPropText(int32_t index) = 0;
  // The class's published property of that name as text; "" when the class has
  // none. Records, static arrays and interfaces raise EPropertyError, dynamic
  // arrays EVariantError.
  virtual std::string GetPropTextByName(const std::string& name) = 0;
  virtual void SetTag(const std::string& value) = 0;
  // Converts text into the property at index (SetPropTextByInfo); an index outside
  // the list raises EListError.
  virtual void SetPropText(int32_t index, const std::string& text) = 0;
  // Converts text into the class's published property of that name; nothing when
  // the class has none.
  virtual void SetPropTextByName(const std::string& name, const std::string& text) = 0;
  // The implementing object itself.
  virtual TBusinessObject* GetObject() = 0;
  // For each writable property of the list, in order, takes the value of source's
  // readable published property of the same name, if any. A failed conversion ends
  // the copy with its exception; properties copied before keep their new values.
  // No source raises Exception.
  virtual void AssignProps(IBusinessObject* source) = 0;
  // Every writable property of the list to its empty value: 0, "", False, All,
  // the smallest date-time, the empty set; other enumerations and references stay.
  virtual void ClearProps() = 0;
  // Whether the class publishes a property of that name; False for "".
  virtual bool HasProp(const std::string& name) = 0;
  // The index in the list of the first property with that name, or -1.
  virtual int32_t IndexOfProp(const std::string& name) = 0;

 protected:
  ~IBusinessObject() = default;
};

// The text of a property's value, and text into a property, by the rules every
// business object shares:
// - integers in decimal; Booleans "1" and "0"; other enumerations by element name;
//   sets as element names joined by ","; TDateTime "yyyy-mm-dd hh:nn:ss", TDate
//   "yyyy-mm-dd", TTime "hh:nn:ss"; every other float "#0.00".
// - writing: integers, characters (by code) and enumerations by number, rounded
//   half to even and checked against the type's bounds; Boolean also "TRUE"/"FALSE",
//   TriState "ALL"/"NO"/"YES"; dates by the tolerant date readers; other floats as
//   amounts ("," and "￥" dropped, four decimals). Sets, references, methods,
//   variants, arrays and records are never written from text.
// A failure names the property as "Class.Name": ERangeError "给[%s]属性赋值异常，[%s]
// 数据过大或者过小。" for a number outside the bounds, else an error of the failure's
// kind with "给[%s]属性赋值异常，[%s]不是正确的%s数据格式。" and the type's label.
class TBusinessObject : public Implements<RefCountedObject, IBusinessObject> {
 public:
  static constexpr PropTable<0> kPublished{"TBusinessObject", {}};

  // The published properties of the object's class and the class's name. Every
  // class that declares kPublished answers it here.
  virtual PublishedClass ClassInfo() const noexcept { return kPublished; }

  // Converts text and writes it into the property info describes (rules above).
  // A property without write access is left alone; on failure it keeps its value.
  virtual void SetPropTextByInfo(const PropInfo& info, const std::string& text);
  // The same with a text the caller gives up: a text property takes it as it is,
  // without a copy (a loader filling thousands of records pays no second copy).
  void TakePropTextByInfo(const PropInfo& info, std::string&& text);

  std::string GetTag() override;
  int32_t GetRefCount() override;
  int32_t GetPropDataType(int32_t index) override;
  int32_t GetPropDataTypeByName(const std::string& name) override;
  int32_t GetPropCount() override;
  std::string GetPropName(int32_t index) override;
  std::string GetPropText(int32_t index) override;
  std::string GetPropTextByName(const std::string& name) override;
  void SetTag(const std::string& value) override;
  void SetPropText(int32_t index, const std::string& text) override;
  void SetPropTextByName(const std::string& name, const std::string& text) override;
  TBusinessObject* GetObject() override;
  void AssignProps(IBusinessObject* source) override;
  void ClearProps() override;
  bool HasProp(const std::string& name) override;
  int32_t IndexOfProp(const std::string& name) override;

  // The object's property list: its class's published properties, or the list
  // given at construction.
  std::span<const PropInfo> PropList() const noexcept;
  // The class's published property of that name, letter case ignored, or nullptr.
  const PropInfo* FindClassProp(std::string_view name) const noexcept;
  // The first property of the object's list with that name, or nullptr.
  const PropInfo* FindListProp(std::string_view name) const noexcept;
  // Whether the object uses its class's own list rather than a given one.
  bool OwnsPropList() const noexcept { return FOwnsPropList; }

  // Makes the object use list (count entries, not owned; it must outlive the
  // object) in place of its own; a null list keeps the own one, a negative count
  // counts as 0. CreateWithPropList calls it once construction has finished.
  void UsePropList(int32_t count, const PropInfo* list) noexcept;

  TBusinessObject() = default;

 protected:
  ~TBusinessObject() override = default;

 private:
  // The class's own list lives in the class's static table, so an owned list
  // needs no freeing; a given list is only referenced.
  bool FOwnsPropList = true;
  const PropInfo* FPropList = nullptr;
  int32_t FPropCount = 0;
  std::string FTag;
};

// A business object behind an interface I that derives from IBusinessObject: the
// operations of I's IBusinessObject are answered by TBusinessObject's.
template <class I>
class BusinessObjectImpl : public Implements<TBusinessObject, I> {
  using B = TBusinessObject;

 public:
  std::string GetTag() override { return B::GetTag(); }
  int32_t GetRefCount() override { return B::GetRefCount(); }
  int32_t GetPropDataType(int32_t index) override { return B::GetPropDataType(index); }
  int32_t GetPropDataTypeByName(const std::string& name) override { return B::GetPropDataTypeByName(name); }
  int32_t GetPropCount() override { return B::GetPropCount(); }
  std::string GetPropName(int32_t index) override { return B::GetPropName(index); }
  std::string GetPropText(int32_t index) override { return B::GetPropText(index); }
  std::string GetPropTextByName(const std::string& name) override { return B::GetPropTextByName(name); }
  void SetTag(const std::string& value) override { B::SetTag(value); }
  void SetPropText(int32_t index, const std::string& text) override { B::SetPropText(index, text); }
  void SetPropTextByName(const std::string& name, const std::string& text) override {
    B::SetPropTextByName(name, text);
  }
  TBusinessObject* GetObject() override { return B::GetObject(); }
  void AssignProps(IBusinessObject* source) override { B::AssignProps(source); }
  void ClearProps() override { B::ClearProps(); }
  bool HasProp(const std::string& name) override { return B::HasProp(name); }
  int32_t IndexOfProp(const std::string& name) override { return B::IndexOfProp(name); }
};

// The second virtual constructor: T built as Make<T>() builds it (every step of its
// construction), then using list (not owned) in place of its own when list is given.
template <class T>
ComPtr<T> CreateWithPropList(int32_t count, const PropInfo* list) {
  ComPtr<T> obj = Make<T>();
  obj->UsePropList(count, list);
  return obj;
}

namespace bo_detail {

template <class T>
ComPtr<IInterface> Create() {
  ComPtr<T> obj = Make<T>();
  return ComPtr<IInterface>(obj->Unknown());
}

template <class T>
ComPtr<IInterface> CreateWithList(int32_t count, const PropInfo* list) {
  ComPtr<T> obj = CreateWithPropList<T>(count, list);
  return ComPtr<IInterface>(obj->Unknown());
}

}  // namespace bo_detail

// The class reference of a business-object class T, named by T::kPublished:
//   constexpr vv::ClassRef kTMenuManagerClass = vv::MakeClassRef<TMenuManager>();
// Its create and createWithPropList answer the new object as its first interface.
template <class T>
constexpr ClassRef MakeClassRef() {
  static_assert(std::is_same_v<decltype(&T::ClassInfo), PublishedClass (T::*)() const noexcept>,
                "the class must declare kPublished and answer it from ClassInfo");
  return ClassRef{T::kPublished.className, &bo_detail::Create<T>, &bo_detail::CreateWithList<T>};
}

}  // namespace vv
