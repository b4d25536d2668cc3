// The column-set manager, the library's service behind the host's grids: it keeps,
// per named column set and per withholding agent, each column's position,
// visibility, sum flag, export and fix flags and sort direction in the host's user
// settings store, and rebuilds a grid's column list in the saved order.
//
// A column set is named by the host ("KXPZ", "RYTZ_foreign", ...). Its settings are
// one text value under section "NSGL<KJYWRID>" in tax-management mode, else
// "DKDJ<KJYWRID>", ident the set name. Nothing is written but by
// SaveColumnSetItems.
#pragma once

#include <cstdint>
#include <string>

#include "frame/business_object.h"
#include "frame/com.h"
#include "frame/host/column_info_intf.h"
#include "frame/items.h"

namespace vv {

// A column's sort direction; stored as its ordinal.
enum class TColSortDirection : int32_t { sdNull = 0, sdAsc = 1, sdDesc = 2 };

// One column's settings: plain fields, every one zero, False or empty when made.
struct IColumnSetItem : IBusinessObject {
  static constexpr Guid kIID = "{85E34D54-60CD-4D42-9275-98028D7B03B2}"_guid;
  using Parent = IBusinessObject;

  // The column title; never stored.
  virtual void SetCaption(const std::string& value) = 0;
  // The column's field name: the key of its stored settings.
  virtual void SetFieldName(const std::string& value) = 0;
  // -1 not summable, 0 summable but not summed, 1 summed.
  virtual void SetIsSum(int32_t value) = 0;
  virtual void SetIsVisible(bool value) = 0;
  // The display position; a grid shows its columns by it.
  virtual void SetXH(int32_t value) = 0;
  virtual void SetIsExport(bool value) = 0;
  virtual void SetIsFix(bool value) = 0;
  virtual std::string GetCaption() = 0;
  virtual std::string GetFieldName() = 0;
  virtual int32_t GetIsSum() = 0;
  virtual bool GetIsVisible() = 0;
  virtual int32_t GetXH() = 0;
  virtual bool GetIsExport() = 0;
  virtual bool GetIsFix() = 0;
  virtual TColSortDirection GetSortDirection() = 0;
  virtual void SetSortDirection(TColSortDirection value) = 0;
  // Whether the column is mandatory; never stored.
  virtual void SetbMust(bool value) = 0;
  virtual bool GetbMust() = 0;
};

// A list of column settings.
struct IColumnSetItems : IItems {
  static constexpr Guid kIID = "{C39153C9-23B8-43C5-9FE4-BB465BB68746}"_guid;
  using Parent = IItems;

  // The item at index, or none outside the list.
  virtual ComPtr<IColumnSetItem> GetColumnSetItem(int index) = 0;
  // Entry index takes item, as IItems' SetItem; an index outside raises EListError.
  using IItems::SetItem;
  virtual void SetItem(int index, IColumnSetItem* item) = 0;
  // The first item whose field name equals fieldName exactly (letter case counts),
  // or none.
  virtual ComPtr<IColumnSetItem> FindColumnSetItem(const std::string& fieldName) = 0;
  // Every item's sort direction to sdNull.
  virtual void ClearSortDirection() = 0;
};

struct IColumnSetManager : IInterface {
  static constexpr Guid kIID = "{D3DC1C9B-13A0-484F-BD08-D6810F23BD2C}"_guid;
  using Parent = IInterface;

  // A new empty item.
  virtual ComPtr<IColumnSetItem> NewColumnSetItem() = 0;
  // A new empty list, apart from the manager's own.
  virtual ComPtr<IColumnSetItems> NewColumnSetItems() = 0;
  // The manager's list refilled from columns (one item per column with a field
  // name, in column order, XH its position) with the saved settings of setName
  // applied. Settings that do not read leave the columns' values from the first
  // bad record on, with the reason in the log. Never raises for bad settings.
  virtual ComPtr<IColumnSetItems> GetColumnSetItems(const std::string& setName, IColumnInfoList* columns) = 0;
  // Stores the settings of items, in their list order, as setName's value for the
  // current agent. 0 on success; -1 with the reason (code 1000001) in the log.
  virtual int32_t SaveColumnSetItems(const std::string& setName, IColumnSetItems* items) = 0;
  // Rebuilds columns in the saved order of setName: each column with a field name
  // comes back once, its visibility and sum flag from the settings; columns bound
  // to no field are left out. Raises vv::Exception, leaving columns as they were,
  // when the host cannot make the list it copies them into.
  virtual void ApplyColumnSet(const std::string& setName, IColumnInfoList* columns) = 0;
  // The manager's list refilled from columns alone; no settings are read.
  virtual ComPtr<IColumnSetItems> ColumnsToColumnSetItems(IColumnInfoList* columns) = 0;
  // The manager's own list, as the last read left it.
  virtual ComPtr<IColumnSetItems> GetItems() = 0;
  // The direction of the first item of the manager's list that has one, with its
  // field name in fieldName; sdNull with fieldName untouched when none has.
  virtual TColSortDirection GetSortColumn(std::string& fieldName) = 0;
};

}  // namespace vv
