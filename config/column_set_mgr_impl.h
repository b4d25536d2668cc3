// The column-set manager and its items. The manager keeps one list of items,
// reused and refilled by every read, and the name of the set last read; the
// settings themselves live only in the host's user settings store.
//
// The stored value of a set is one record per column joined by "|", each record
// seven fields joined by ",": field name, XH, IsVisible, IsSum, IsExport, IsFix and
// the sort direction's ordinal, Booleans as "1" and "0". An entry that holds a
// blank, a control character, a delimiter or a double quote is written in double
// quotes (inner quotes doubled), so that it reads back whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/host/column_set_mgr_intf.h"
#include "frame/business_object.h"
#include "frame/class_ref.h"
#include "frame/host/error_info_intf.h"
#include "frame/items.h"
#include "frame/prop_info.h"

namespace vv {

inline constexpr const char* kColSortDirectionNames[] = {"sdNull", "sdAsc", "sdDesc"};
inline constexpr EnumTypeInfo kColSortDirectionElements{"TColSortDirection", kColSortDirectionNames};

class TColumnSetItem final : public BusinessObjectImpl<IColumnSetItem> {
  std::string FFieldName;
  std::string FCaption;
  int32_t FXH = 0;
  bool FIsVisible = false;
  int32_t FIsSum = 0;
  bool FIsExport = false;
  bool FIsFix = false;
  TColSortDirection FSortDirection = TColSortDirection::sdNull;
  bool FbMust = false;

 public:
  void SetCaption(const std::string& value) override { FCaption = value; }
  void SetFieldName(const std::string& value) override { FFieldName = value; }
  void SetIsSum(int32_t value) override { FIsSum = value; }
  void SetIsVisible(bool value) override { FIsVisible = value; }
  void SetXH(int32_t value) override { FXH = value; }
  void SetIsExport(bool value) override { FIsExport = value; }
  void SetIsFix(bool value) override { FIsFix = value; }
  std::string GetCaption() override { return FCaption; }
  std::string GetFieldName() override { return FFieldName; }
  int32_t GetIsSum() override { return FIsSum; }
  bool GetIsVisible() override { return FIsVisible; }
  int32_t GetXH() override { return FXH; }
  bool GetIsExport() override { return FIsExport; }
  bool GetIsFix() override { return FIsFix; }
  TColSortDirection GetSortDirection() override { return FSortDirection; }
  void SetSortDirection(TColSortDirection value) override { FSortDirection = value; }
  void SetbMust(bool value) override { FbMust = value; }
  bool GetbMust() override { return FbMust; }

  static constexpr auto kPublished = Publish<TBusinessObject>(
      "TColumnSetItem",
      Field<&TColumnSetItem::FFieldName>("FieldName"),
      Field<&TColumnSetItem::FCaption>("Caption"),
      Field<&TColumnSetItem::FXH>("XH"),
      Field<&TColumnSetItem::FIsVisible>("IsVisible"),
      Field<&TColumnSetItem::FIsSum>("IsSum"),
      Field<&TColumnSetItem::FIsExport>("IsExport"),
      Field<&TColumnSetItem::FIsFix>("IsFix"),
      Field<&TColumnSetItem::FSortDirection>("SortDirection", EnumType(kColSortDirectionElements)),
      Field<&TColumnSetItem::FbMust>("bMust"));
  PublishedClass ClassInfo() const noexcept override { return kPublished; }

 private:
  ~TColumnSetItem() override = default;
};

class TColumnSetItems final : public TItemsImpl<IColumnSetItems> {
 public:
  using TItemsImpl<IColumnSetItems>::SetItem;
  ComPtr<IColumnSetItem> GetColumnSetItem(int index) override { return ItemAs<IColumnSetItem>(index); }
  void SetItem(int index, IColumnSetItem* item) override { TItemsImpl<IColumnSetItems>::SetItem(index, static_cast<IInterface*>(item)); }
  ComPtr<IColumnSetItem> FindColumnSetItem(const std::string& fieldName) override;
  void ClearSortDirection() override;
};

class TColumnSetManager final : public Implements<TBusinessObject, IColumnSetManager> {
 public:
  // Makes the manager's list and its error record.
  TColumnSetManager();

  ComPtr<IColumnSetItem> NewColumnSetItem() override;
  ComPtr<IColumnSetItems> NewColumnSetItems() override;
  ComPtr<IColumnSetItems> GetColumnSetItems(const std::string& setName, IColumnInfoList* columns) override;
  int32_t SaveColumnSetItems(const std::string& setName, IColumnSetItems* items) override;
  void ApplyColumnSet(const std::string& setName, IColumnInfoList* columns) override;
  // Uses the sum rules of the set last read (GetColumnSetItems, ApplyColumnSet).
  ComPtr<IColumnSetItems> ColumnsToColumnSetItems(IColumnInfoList* columns) override;
  ComPtr<IColumnSetItems> GetItems() override { return FItems; }
  TColSortDirection GetSortColumn(std::string& fieldName) override;

  // The name of the set last read.
  const std::string& SetName() const noexcept { return FSetName; }
  // The record of the last exception the traced steps caught; the manager's
  // interface does not expose it.
  const ComPtr<IErrorInfo>& ErrorInfo() const noexcept { return FErrorInfo; }

  // The settings section of the current agent: "NSGL" in tax-management mode,
  // else "DKDJ", followed by the agent's KJYWRID. Raises vv::Exception when the
  // host has no sub-application or no current agent.
  static std::string SettingsSection();

  static constexpr auto kPublished = Publish<TBusinessObject>("TColumnSetManager");
  PublishedClass ClassInfo() const noexcept override { return kPublished; }

 private:
  ~TColumnSetManager() override = default;

  // Refills the list from columns: one item per column with a field name, XH its
  // position, the sum flag by the column's kind and the set's rules.
  void InitColumnSetItems(IColumnInfoList* columns);
  // Applies the stored value of the current set to the list's items; an empty or
  // missing value changes nothing. Never raises.
  void GetUserConfigColumnPZ();
  // Applies value record by record; a bad record ends the reading with the
  // records before it applied and itself and those after it not. Never raises.
  void ConvertStrToItems(const std::string& value);
  // The list sorted by XH: an item goes before its predecessor while its XH is
  // less than or equal to the predecessor's.
  void SortItemsByXH();

  ComPtr<TColumnSetItems> FItems;
  std::string FSetName;
  ComPtr<IErrorInfo> FErrorInfo;
};

// The settings value of items in their list order ("" for an empty list). Raises
// vv::Exception for an entry that is no column-set item.
std::string ColumnSetItemsToStr(IColumnSetItems* items);

// Splits text at delimiter by the delimited-text rules the stored values follow:
// leading blanks and control characters are skipped, an entry ends at the
// delimiter or at a blank or control character, a part in double quotes is taken
// whole (a doubled quote is one quote), and a delimiter at the very end adds an
// empty entry. "" gives no entry.
std::vector<std::string> SplitDelimited(std::string_view text, char delimiter);
// entry as the split reads it back: unchanged when it holds no blank, control
// character, double quote or delimiter, else in double quotes.
std::string QuoteDelimited(const std::string& entry, char delimiter);

inline constexpr const char* kColumnSetTooFewFieldsMsg = "列设置记录[%s]不足6项。";
inline constexpr const char* kColumnSetNotIntegerMsg = "列设置记录[%s]的第%d项[%s]不是整数。";
inline constexpr const char* kColumnSetNoListMsg = "宿主程序未能创建栏目列表，栏目未调整。";
inline constexpr const char* kColumnSetNoItemsMsg = "未提供要保存的列设置。";
inline constexpr const char* kColumnSetNotItemMsg = "列设置列表中第%d项不是列设置。";

// The class reference the registry holds under IColumnSetManager's identifier.
extern const ClassRef kTColumnSetManagerClass;

// The register and unregister procedures of the manager's service unit.
void RegisterColumnSetManager();
void UnRegisterColumnSetManager();

}  // namespace vv
