// The host's grid columns as the column-set manager reads and rearranges them:
// one column (IColumnInfo) and the grid's column list (IColumnInfoList).
//
// The list is an item list whose entries are columns. The class the host
// registers under IItems' service name makes column lists, so that a list from
// NewItems (frame/items.h) answers IColumnInfoList too.
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/items.h"

namespace vv {

struct IColumnInfo : IInterface {
  static constexpr Guid kIID = "{6DC4CF7B-7551-4F2A-BCB5-3FFF3EC21306}"_guid;
  using Parent = IInterface;

  // The column's title.
  virtual std::string GetCaption() = 0;
  // The kind of the column's data; kinds 2 and 3 hold numbers a grid can sum,
  // what the others mean is the host's.
  virtual int GetKind() = 0;
  // The field the column shows; "" for a column bound to no field.
  virtual std::string GetFieldName() = 0;
  virtual bool GetVisible() = 0;
  virtual bool GetFixed() = 0;
  // Whether the user may not hide the column.
  virtual bool GetMust() = 0;
  virtual bool GetExport() = 0;
  // The sum flag as decimal text: "-1" not summable, "0" summable but not
  // summed, "1" summed.
  virtual void SetSum(const std::string& flag) = 0;
  virtual void SetVisible(bool visible) = 0;
};

struct IColumnInfoList : IItems {
  static constexpr Guid kIID = "{5D535149-536D-4E11-909D-679EC2FDA60A}"_guid;
  using Parent = IItems;

  // The column at index; none outside the list or for an entry that is no column.
  virtual ComPtr<IColumnInfo> Get(int index) = 0;
  // The index of the first column whose field name equals fieldName exactly
  // (letter case counts), -1 when none.
  virtual int IndexOf(const std::string& fieldName) = 0;
  // Makes the list hold the entries of source, in its order (the same objects,
  // counted); what the list held before is released. A source of none empties it.
  virtual void Assign(IItems* source) = 0;
};

}  // namespace vv
