// The report fill modes (填写模式) as the host navigates them: a fill mode owns its
// categories, a category owns its reports, and each report stands for the
// declaration report of one tax item of the host's report services. The manager
// (IReportFillModeManager) builds them from the host's configuration file and
// keeps, per withholding agent, which reports are enabled.
//
// A report's Code is the text form of the identifier of its tax-item manager; it
// is the key of the enabled list kept in the user settings store under section
// "RepFillMode_<KJYWRID>", ident "EnabledSDXM", the codes joined by "|".
#pragma once

#include <cstdint>
#include <string>

#include "frame/business_object.h"
#include "frame/com.h"
#include "frame/host/report_manage_intf.h"
#include "frame/items.h"

namespace vv {

class TRFModeReportItem;
class TRFModeCategoryItem;
class TRepFillModeItem;
struct IRFModeReportItems;
struct IRFModeCategoryItems;

// One report of a category. Its published properties are Name, Code, Enable,
// IsMust and NbFuncCode, in this order.
struct IRFModeReportItem : IBusinessObject {
  static constexpr Guid kIID = "{370B38DF-BEAC-43CB-8F4B-273230B4545F}"_guid;
  using Parent = IBusinessObject;

  virtual std::string GetName() = 0;
  virtual std::string GetCode() = 0;
  virtual bool GetEnable() = 0;
  virtual bool GetIsMust() = 0;
  // The report's tax-item manager, looked up by Code on first use and held from
  // then on. Raises vv::Exception "未找到[<Name>]相关的税项管理对象！" while the
  // host has none of that identifier (a later call asks again), and when Code is
  // not a GUID text.
  virtual ComPtr<ITaxItemManager> GetTaxItemManager() = 0;
  // The function code by which a fill mode's GetNameByCode finds the report.
  virtual std::string GetNbFuncCode() = 0;
  virtual void SetNbFuncCode(const std::string& value) = 0;
  virtual void SetName(const std::string& value) = 0;
  virtual void SetCode(const std::string& value) = 0;
  // Switches the report. Outside BeginUpdate/EndUpdate a change is recorded at
  // once in the current agent's enabled list (kept sorted, letter case ignored,
  // without duplicates); when that fails the failure is logged and Enable keeps
  // its old value. Never raises.
  virtual void SetEnable(bool value) = 0;
  // Stores only; Enable is not touched.
  virtual void SetIsMust(bool value) = 0;
  // Replaces any looked-up manager.
  virtual void SetTaxItemManager(ITaxItemManager* manager) = 0;
  // While updating, SetEnable records nothing. One EndUpdate ends any number of
  // BeginUpdate calls.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // The implementing object: the identity the lists compare.
  virtual TRFModeReportItem* GetSelf() = 0;
};

// One category of a fill mode. Published properties: Name, Code and the
// read-only Enable.
struct IRFModeCategoryItem : IBusinessObject {
  static constexpr Guid kIID = "{F70F662D-5CA3-4943-ABBB-480BA8CAF646}"_guid;
  using Parent = IBusinessObject;

  virtual std::string GetName() = 0;
  virtual std::string GetCode() = 0;
  // True when at least one of its reports is enabled; False without reports.
  virtual bool GetEnable() = 0;
  // The category's own report list (not a copy).
  virtual ComPtr<IRFModeReportItems> GetReports() = 0;
  virtual void SetName(const std::string& value) = 0;
  virtual void SetCode(const std::string& value) = 0;
  // A new, empty report list, not attached to the category.
  virtual ComPtr<IRFModeReportItems> NewReportItems() = 0;
};

// One fill mode: a numbered caption and description with its categories.
struct IRepFillModeItem : IInterface {
  static constexpr Guid kIID = "{BCA10C4D-1758-46F7-858E-1589D565162A}"_guid;
  using Parent = IInterface;

  // The fill mode's own category list.
  virtual ComPtr<IRFModeCategoryItems> GetCategories() = 0;
  // The Name of the first category whose Code equals code, or, searching a
  // category's reports before the next category, of the first report whose
  // NbFuncCode does; Latin letter case ignored. "" when nothing matches.
  virtual void GetNameByCode(const std::string& code, std::string& name) = 0;
  virtual std::string GetCaption() = 0;
  // -1 for a new fill mode.
  virtual int32_t GetMode() = 0;
  virtual std::string GetRepFileDesc() = 0;
  virtual void SetCaption(const std::string& value) = 0;
  virtual void SetMode(int32_t value) = 0;
  // Stores value with each "\n" made a carriage return and line feed and then
  // each "\b" one blank (the letters in either case).
  virtual void SetRepFileDesc(const std::string& value) = 0;
  virtual TRepFillModeItem* GetSelf() = 0;
};

// The list operations shared by the three lists, for item interface T:
// - Get: the item at index, none outside the list.
// - IndexOf: the index of that very object (by GetSelf), -1 for none or absent.
// - Add: a new item of the list's class appended; its index, the item in item.
// - AddItem: item appended; its index.
// - Insert: item put at index (0..Count), else EListError.
// - Remove: the entry IndexOf finds deleted; its index, or -1.
// - Assign: emptied first when clearFirst; then a new item per source entry, in
//   order, copied from it with AssignProps.

struct IRFModeReportItems : IItems {
  static constexpr Guid kIID = "{599C46BD-47D4-46C5-9B8B-43BDDDFDFE03}"_guid;
  using Parent = IItems;
  using IItems::Add;

  virtual ComPtr<IRFModeReportItem> Get(int index) = 0;
  virtual int IndexOf(IRFModeReportItem* item) = 0;
  // Exact comparison (letter case counts), -1 when none.
  virtual int IndexOfCode(const std::string& code) = 0;
  virtual int IndexOfName(const std::string& name) = 0;
  virtual int Add(ComPtr<IRFModeReportItem>& item) = 0;
  virtual int AddItem(IRFModeReportItem* item) = 0;
  virtual void Insert(int index, IRFModeReportItem* item) = 0;
  virtual int Remove(IRFModeReportItem* item) = 0;
  virtual void Assign(IRFModeReportItems* source, bool clearFirst) = 0;
};

struct IRFModeCategoryItems : IItems {
  static constexpr Guid kIID = "{9A1FFA9D-C7D0-4A30-9F46-0895673196A7}"_guid;
  using Parent = IItems;
  using IItems::Add;

  virtual ComPtr<IRFModeCategoryItem> Get(int index) = 0;
  virtual int IndexOf(IRFModeCategoryItem* item) = 0;
  // Exact comparison, -1 when none.
  virtual int IndexOfName(const std::string& name) = 0;
  // Latin letter case ignored, -1 when none.
  virtual int IndexOfCode(const std::string& code) = 0;
  virtual int Add(ComPtr<IRFModeCategoryItem>& item) = 0;
  virtual int AddItem(IRFModeCategoryItem* item) = 0;
  virtual void Insert(int index, IRFModeCategoryItem* item) = 0;
  virtual int Remove(IRFModeCategoryItem* item) = 0;
  // A deep copy: each new category gets copies of the source category's reports.
  virtual void Assign(IRFModeCategoryItems* source, bool clearFirst) = 0;
};

struct IRepFillModeItems : IItems {
  static constexpr Guid kIID = "{CAAADEC7-726E-4086-AE78-6742E257F49A}"_guid;
  using Parent = IItems;
  using IItems::Add;
  using IItems::SetItem;

  virtual ComPtr<IRepFillModeItem> Get(int index) = 0;
  // The first fill mode with that Mode, or none.
  virtual ComPtr<IRepFillModeItem> FindByMode(int32_t mode) = 0;
  // item in place of the first fill mode with that Mode; nothing when none has it.
  virtual void SetByMode(int32_t mode, IRepFillModeItem* item) = 0;
  // item in place of the entry at index; an index outside raises EListError.
  virtual void SetItem(int index, IRepFillModeItem* item) = 0;
  virtual int IndexOf(IRepFillModeItem* item) = 0;
  virtual int IndexOfMode(int32_t mode) = 0;
  // Latin letter case ignored, -1 when none.
  virtual int IndexOfCaption(const std::string& caption) = 0;
  virtual int Add(ComPtr<IRepFillModeItem>& item) = 0;
  virtual int AddItem(IRepFillModeItem* item) = 0;
};

// The service behind the host's report offer, registered under its identifier.
// It never reports an error to the host: every failure is logged.
struct IReportFillModeManager : IBusinessObject {
  static constexpr Guid kIID = "{5F10B84F-FC93-4507-808B-EE152B65CB87}"_guid;
  using Parent = IBusinessObject;

  // The UniqueID of the last file loaded, or what the host set.
  virtual std::string GetUniqueID() = 0;
  // 2 after a load; the value of the last SetFillMode after it.
  virtual int32_t GetMode() = 0;
  // The current fill mode's own category list; none without a current fill mode.
  virtual void GetCategories(ComPtr<IRFModeCategoryItems>& items) = 0;
  // The current fill mode's GetNameByCode; "" without a current fill mode.
  virtual void GetNameByCode(const std::string& code, std::string& name) = 0;
  // Every fill mode of the file, in file order.
  virtual void GetItems(ComPtr<IRepFillModeItems>& items) = 0;
  // Makes the fill mode of Mode 2 current, whatever mode is, and records mode as
  // the manager's mode and as "MODE" of the agent's section. Without a fill mode
  // of Mode 2 it logs "填写模式[2]不存在！" and changes nothing.
  virtual void SetFillMode(int32_t mode) = 0;
  virtual void SetUniqueID(const std::string& value) = 0;
  // Builds everything again for the withholding agent now current.
  virtual void Reload() = 0;
  // A new, empty category list for the host's own use.
  virtual void NewCategoryItems(ComPtr<IRFModeCategoryItems>& items) = 0;
};

}  // namespace vv
