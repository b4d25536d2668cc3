/*
 * Looks up, copies and names the entries of a column list kept by the item-list base class. Get
 * hands out entries as columns, and the other lookups go through it and allow for a null answer.
 */
#include "hostapp/column_info.h"

#include <vector>

namespace vvhost {

ComPtr<vv::IColumnInfo> ColumnInfoList::Get(int index) { return ItemAs<vv::IColumnInfo>(index); }

// The match is exact and the first one wins; -1 means none.
int ColumnInfoList::IndexOf(const std::string& fieldName) {
  for (int i = 0; i < Count(); ++i) {
    ComPtr<vv::IColumnInfo> column = Get(i);
    if (column && column->GetFieldName() == fieldName) return i;
  }
  return -1;
}

void ColumnInfoList::Assign(vv::IItems* source) {
  // Taken before clearing, so that a list assigned to itself keeps its entries.
  std::vector<ComPtr<vv::IInterface>> entries;
  // A null source gives no entries, so the list ends up empty.
  for (int i = 0; source && i < source->GetCount(); ++i) entries.push_back(source->GetItem(i));
  Clear();
  for (const ComPtr<vv::IInterface>& entry : entries) Add(entry.get());
}

ComPtr<ColumnInfo> ColumnInfoList::AddColumn(ComPtr<ColumnInfo> column) {
  Add(column.get());
  return column;
}

std::string ColumnInfoList::FieldNames() {
  std::string names;
  for (int i = 0; i < Count(); ++i) {
    ComPtr<vv::IColumnInfo> column = Get(i);
    // The "?" keeps later names at their column's position.
    names += (i ? "," : "") + (column ? column->GetFieldName() : std::string("?"));
  }
  return names;
}

}  // namespace vvhost
