// The host's grid columns: a column as a grid describes it, and the column list
// that the host's factory makes for NewItems.
#pragma once

#include <string>
#include <utility>

#include "frame/com.h"
#include "frame/host/column_info_intf.h"
#include "frame/items.h"

namespace vvhost {

using vv::ComPtr;

// One grid column; its state is the host's to set and read.
class ColumnInfo final : public vv::Implements<vv::RefCountedObject, vv::IColumnInfo> {
 public:
  ColumnInfo() = default;
  ColumnInfo(std::string fieldName, std::string caption, int kind, bool visible = true)
      : fieldName(std::move(fieldName)), caption(std::move(caption)), kind(kind), visible(visible) {}

  std::string GetCaption() override { return caption; }
  int GetKind() override { return kind; }
  std::string GetFieldName() override { return fieldName; }
  bool GetVisible() override { return visible; }
  bool GetFixed() override { return fixed; }
  bool GetMust() override { return must; }
  bool GetExport() override { return exported; }
  void SetSum(const std::string& flag) override { sum = flag; }
  void SetVisible(bool value) override { visible = value; }

  std::string fieldName;
  std::string caption;
  int kind = 0;
  bool visible = true;
  bool fixed = false;
  bool must = false;
  bool exported = false;
  std::string sum;  // the last flag SetSum gave; "" before any
};

// The grid's column list, and the host's plain item list: the class registered
// under IItems' service name.
class ColumnInfoList final : public vv::TItemsImpl<vv::IColumnInfoList> {
 public:
  ComPtr<vv::IColumnInfo> Get(int index) override;
  int IndexOf(const std::string& fieldName) override;
  void Assign(vv::IItems* source) override;

  // Appends column (counted); answers it for further setting.
  ComPtr<ColumnInfo> AddColumn(ComPtr<ColumnInfo> column);
  // The field names of the columns in order, joined by ",".
  std::string FieldNames();
};

}  // namespace vvhost
