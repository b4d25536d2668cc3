// The fill modes, categories and reports in memory, and their lists. The manager
// of report_fill_mode_impl.h builds them from the configuration file; the host
// navigates them and switches reports on and off, which is recorded at once in
// the current agent's enabled list (see report_fill_mode_intf.h).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "frame/host/report_fill_mode_intf.h"
#include "frame/business_object.h"
#include "frame/items.h"
#include "frame/text/text.h"

namespace vv {

inline constexpr const char* kFillModeSectionPrefix = "RepFillMode_";
inline constexpr const char* kEnabledSDXMIdent = "EnabledSDXM";
// The enabled codes stand in that value joined by this character.
inline constexpr char kEnabledCodeSeparator = '|';
inline constexpr const char* kNoTaxItemManagerMsg = "未找到[%s]相关的税项管理对象！";
inline constexpr const char* kNoCurrentAgentMsg = "没有当前扣缴义务人。";

// "RepFillMode_" + the decimal KJYWRID of the current withholding agent. Raises
// vv::Exception kNoCurrentAgentMsg when no agent is current.
std::string FillModeSection();

// The host's tax-item manager identified by code (a GUID in braced text form),
// or none when the host has none of it. Raises EConvertError when code is not a
// GUID text, and what the report services' accessor raises.
ComPtr<ITaxItemManager> FindTaxItemManager(const std::string& code);

class TRFModeReportItem final : public BusinessObjectImpl<IRFModeReportItem> {
  std::string FName;
  std::string FCode;
  bool FEnable = false;
  bool FIsMust = false;
  std::string FNbFuncCode;
  ComPtr<ITaxItemManager> FTaxItemManager;
  bool FUpdating = false;

 public:
  std::string GetName() override { return FName; }
  std::string GetCode() override { return FCode; }
  bool GetEnable() override { return FEnable; }
  bool GetIsMust() override { return FIsMust; }
  ComPtr<ITaxItemManager> GetTaxItemManager() override;
  std::string GetNbFuncCode() override { return FNbFuncCode; }
  void SetNbFuncCode(const std::string& value) override { FNbFuncCode = value; }
  void SetName(const std::string& value) override { FName = value; }
  void SetCode(const std::string& value) override { FCode = value; }
  void SetEnable(bool value) override;
  void SetIsMust(bool value) override { FIsMust = value; }
  void SetTaxItemManager(ITaxItemManager* manager) override { FTaxItemManager = manager; }
  void BeginUpdate() override { FUpdating = true; }
  void EndUpdate() override { FUpdating = false; }
  TRFModeReportItem* GetSelf() override { return this; }
  // The base copy (Name, Code, Enable through SetEnable, IsMust, NbFuncCode), then
  // the source report's tax-item manager, which may be looked up or raise.
  void AssignProps(IBusinessObject* source) override;

  bool Updating() const noexcept { return FUpdating; }

  static constexpr auto kPublished = Publish<TBusinessObject>(
      "TRFModeReportItem",
      Field<&TRFModeReportItem::FName>("Name"),
      Field<&TRFModeReportItem::FCode>("Code"),
      Property<&TRFModeReportItem::FEnable, &TRFModeReportItem::SetEnable>("Enable"),
      Field<&TRFModeReportItem::FIsMust>("IsMust"),
      Field<&TRFModeReportItem::FNbFuncCode>("NbFuncCode"));
  PublishedClass ClassInfo() const noexcept override { return kPublished; }

 private:
  ~TRFModeReportItem() override = default;
};

// The list operations of the three lists over TItemsImpl, for interface I whose
// entries are ItemI objects made as Item.
template <class I, class ItemI, class Item>
class TRFModeItemsImpl : public TItemsImpl<I> {
  using Base = TItemsImpl<I>;

 public:
  using Base::Add;

  ComPtr<ItemI> Get(int index) override { return this->template ItemAs<ItemI>(index); }
  int IndexOf(ItemI* item) override {
    if (!item) return -1;
    return FindIndex([&](ItemI& entry) { return Self(&entry) == Self(item); });
  }
  int Add(ComPtr<ItemI>& item) override {
    item = Make<Item>();
    return AddItem(item.get());
  }
  int AddItem(ItemI* item) override { return Base::Add(item); }

 protected:
  // The implementing object of item: what "the same object" means here.
  static const void* Self(ItemI* item) {
    if constexpr (std::is_base_of_v<IBusinessObject, ItemI>) return item->GetObject();
    else return item->GetSelf();
  }
  // The index of the first entry for which match holds, -1 when none.
  template <class Match>
  int FindIndex(Match&& match) {
    for (int i = 0; i < this->GetCount(); ++i) {
      ComPtr<ItemI> entry = Get(i);
      if (entry && match(*entry)) return i;
    }
    return -1;
  }
  // item put at index (0..Count), the entries from there moved one down.
  void InsertAt(int index, ItemI* item) {
    if (index < 0 || index > this->GetCount()) RaiseListIndexError(index);
    for (int i = Base::Add(item); i > index; --i) this->Exchange(i, i - 1);
  }
  int RemoveItem(ItemI* item) {
    const int index = IndexOf(item);
    if (index >= 0) this->Delete(index);
    return index;
  }
  // A missing entry of the source (the host's list may hold none) is skipped: a
  // blank copy of it would be a report or category nobody made.
  void AssignFrom(I* source, bool clearFirst) {
    if (clearFirst) this->Clear();
    if (!source) return;
    for (int i = 0; i < source->GetCount(); ++i) {
      ComPtr<ItemI> from = source->Get(i);
      if (!from) continue;
      ComPtr<ItemI> copy;
      Add(copy);
      copy->AssignProps(from.get());
    }
  }
};

class TRFModeReportItems final
    : public TRFModeItemsImpl<IRFModeReportItems, IRFModeReportItem, TRFModeReportItem> {
 public:
  int IndexOfCode(const std::string& code) override {
    return FindIndex([&](IRFModeReportItem& r) { return r.GetCode() == code; });
  }
  int IndexOfName(const std::string& name) override {
    return FindIndex([&](IRFModeReportItem& r) { return r.GetName() == name; });
  }
  void Insert(int index, IRFModeReportItem* item) override { InsertAt(index, item); }
  int Remove(IRFModeReportItem* item) override { return RemoveItem(item); }
  void Assign(IRFModeReportItems* source, bool clearFirst) override { AssignFrom(source, clearFirst); }
};

class TRFModeCategoryItem final : public BusinessObjectImpl<IRFModeCategoryItem> {
  std::string FName;
  std::string FCode;
  ComPtr<IRFModeReportItems> FReports = Make<TRFModeReportItems>();

 public:
  std::string GetName() override { return FName; }
  std::string GetCode() override { return FCode; }
  bool GetEnable() override;
  ComPtr<IRFModeReportItems> GetReports() override { return FReports; }
  void SetName(const std::string& value) override { FName = value; }
  void SetCode(const std::string& value) override { FCode = value; }
  ComPtr<IRFModeReportItems> NewReportItems() override { return Make<TRFModeReportItems>(); }
  // The base copy (Name, Code), then a copy of each of the source's reports
  // appended behind the reports the category holds; a source without a report
  // list adds none, and a missing report is skipped.
  void AssignProps(IBusinessObject* source) override;

  static constexpr auto kPublished = Publish<TBusinessObject>(
      "TRFModeCategoryItem",
      Field<&TRFModeCategoryItem::FName>("Name"),
      Field<&TRFModeCategoryItem::FCode>("Code"),
      ReadOnly<&TRFModeCategoryItem::GetEnable>("Enable"));
  PublishedClass ClassInfo() const noexcept override { return kPublished; }

 private:
  ~TRFModeCategoryItem() override { FReports->Clear(); }
};

class TRFModeCategoryItems final
    : public TRFModeItemsImpl<IRFModeCategoryItems, IRFModeCategoryItem, TRFModeCategoryItem> {
 public:
  int IndexOfName(const std::string& name) override {
    return FindIndex([&](IRFModeCategoryItem& c) { return c.GetName() == name; });
  }
  int IndexOfCode(const std::string& code) override {
    return FindIndex([&](IRFModeCategoryItem& c) { return SameText(c.GetCode(), code); });
  }
  void Insert(int index, IRFModeCategoryItem* item) override { InsertAt(index, item); }
  int Remove(IRFModeCategoryItem* item) override { return RemoveItem(item); }
  void Assign(IRFModeCategoryItems* source, bool clearFirst) override { AssignFrom(source, clearFirst); }
};

class TRepFillModeItem final : public Implements<RefCountedObject, IRepFillModeItem> {
 public:
  ComPtr<IRFModeCategoryItems> GetCategories() override { return FCategories; }
  void GetNameByCode(const std::string& code, std::string& name) override;
  std::string GetCaption() override { return FCaption; }
  int32_t GetMode() override { return FMode; }
  std::string GetRepFileDesc() override { return FRepFileDesc; }
  void SetCaption(const std::string& value) override { FCaption = value; }
  void SetMode(int32_t value) override { FMode = value; }
  void SetRepFileDesc(const std::string& value) override;
  TRepFillModeItem* GetSelf() override { return this; }

 private:
  ~TRepFillModeItem() override { FCategories->Clear(); }

  std::string FCaption;
  std::string FRepFileDesc;
  int32_t FMode = -1;
  ComPtr<IRFModeCategoryItems> FCategories = Make<TRFModeCategoryItems>();
};

class TRepFillModeItems final : public TRFModeItemsImpl<IRepFillModeItems, IRepFillModeItem, TRepFillModeItem> {
 public:
  using TItemsImpl<IRepFillModeItems>::SetItem;

  ComPtr<IRepFillModeItem> FindByMode(int32_t mode) override { return Get(IndexOfMode(mode)); }
  void SetByMode(int32_t mode, IRepFillModeItem* item) override {
    const int index = IndexOfMode(mode);
    if (index >= 0) SetItem(index, item);
  }
  void SetItem(int index, IRepFillModeItem* item) override { TItemsImpl<IRepFillModeItems>::SetItem(index, static_cast<IInterface*>(item)); }
  int IndexOfMode(int32_t mode) override {
    return FindIndex([&](IRepFillModeItem& m) { return m.GetMode() == mode; });
  }
  int IndexOfCaption(const std::string& caption) override {
    return FindIndex([&](IRepFillModeItem& m) { return SameText(m.GetCaption(), caption); });
  }
};

}  // namespace vv
