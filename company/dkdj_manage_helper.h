// The company record store: the host's company record (IKjywrInfo) mapped onto
// the two local company tables and back.
//
// The field table (kCompanyFields, frame/company_fields.h) names every stored
// column; columns reach SQL only from it, values only as bound parameters.
//
// The company manager owns one store for its lifetime. Every operation but the
// constructor, GetErrorInfo and FindCompanyIndex is traced under
// "TDKDJManageHelper.<name>", never raises, and leaves the reason of a failure in
// the store's error record, which no operation clears first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/com.h"
#include "frame/company_fields.h"
#include "frame/host/db_intf.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/items.h"
#include "frame/prop_info.h"

namespace vv {

// Error texts; each has code kManageHelperErrorCode unless its own code is given.
inline constexpr int kManageHelperErrorCode = 1;
inline constexpr const char* kLoadCompaniesFailedMsg = "加载企业列表失败。";
inline constexpr const char* kFieldTableFaultMsg = "系统错误，请联系服务提供商。";
inline constexpr const char* kSaveBadRecordMsg = "保存扣缴义务人信息失败，请联系服务提供商。";
inline constexpr const char* kSaveFailedMsg = "保存扣缴义务人信息失败。";
// Raised (code 1000001) when the store's owner answers no company list to match a save against.
inline constexpr const char* kNoLocalCompanyListMsg = "未能取得本地企业列表。";

// One row of the field table as an object.
struct IFieldItem : IInterface {
  static constexpr Guid kIID = "{DBEFF898-4D40-4559-88C9-8123CDB12CD5}"_guid;
  using Parent = IInterface;

  virtual std::string GetFieldName() = 0;
  virtual std::string GetPropName() = 0;
  // A FieldTableKind.
  virtual uint8_t GetTableKind() = 0;
  // A FieldValueType.
  virtual uint8_t GetValueType() = 0;
  virtual void SetFieldName(const std::string& value) = 0;
  virtual void SetPropName(const std::string& value) = 0;
  virtual void SetTableKind(uint8_t value) = 0;
  virtual void SetValueType(uint8_t value) = 0;
};

struct IFieldItems : IItems {
  static constexpr Guid kIID = "{EE4EEA71-D045-4AD9-AE3D-9D3A8920995D}"_guid;
  using Parent = IItems;
  using IItems::Add;
  using IItems::SetItem;

  // The row at index, or none outside the list.
  virtual ComPtr<IFieldItem> GetFieldItem(int index) = 0;
  // Entry index takes item; an index outside raises EListError.
  virtual void SetItem(int index, IFieldItem* item) = 0;
  // Appends item and answers its index.
  virtual int Add(IFieldItem* item) = 0;
};

struct IDKDJManageHelper : IInterface {
  static constexpr Guid kIID = "{A307ED3C-0165-4F15-ACD7-C2EBB812B74C}"_guid;
  using Parent = IInterface;

  // The store's error record: the last failure.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // Fills companies (made when none, else cleared first) with one new record per
  // registration, in the order the database gives them. On failure answers False
  // and companies is none.
  virtual bool LoadCompanies(ComPtr<IKjywrInfos>& companies) = 0;
  // Writes the record's two rows in one transaction (a savepoint inside the
  // caller's), inserting or updating each as the record matches the local
  // companies: by id, then code, then DJXH. When the main row updated is one of
  // another code, every registration of that code follows it to the new one;
  // when none is found to update, it is inserted. REGISTETIME is stamped for a
  // new id and for a stored registration that was not valid and now is, and
  // put back in the record when the save fails. False when nothing was written.
  virtual bool SaveCompany(IKjywrInfo* info) = 0;
};

class TFieldItem final : public Implements<RefCountedObject, IFieldItem> {
 public:
  std::string GetFieldName() override { return FFieldName; }
  std::string GetPropName() override { return FPropName; }
  uint8_t GetTableKind() override { return FTableKind; }
  uint8_t GetValueType() override { return FValueType; }
  void SetFieldName(const std::string& value) override { FFieldName = value; }
  void SetPropName(const std::string& value) override { FPropName = value; }
  void SetTableKind(uint8_t value) override { FTableKind = value; }
  void SetValueType(uint8_t value) override { FValueType = value; }

 private:
  std::string FFieldName;
  std::string FPropName;
  uint8_t FTableKind = kMainTable;
  uint8_t FValueType = kBareValue;
};

class TFieldItems final : public TItemsImpl<IFieldItems> {
 public:
  using TItemsImpl<IFieldItems>::Add;
  using TItemsImpl<IFieldItems>::SetItem;
  ComPtr<IFieldItem> GetFieldItem(int index) override { return ItemAs<IFieldItem>(index); }
  void SetItem(int index, IFieldItem* item) override { SetItem(index, static_cast<IInterface*>(item)); }
  int Add(IFieldItem* item) override { return Add(static_cast<IInterface*>(item)); }
};

// A statement and the values bound to its named parameters.
struct TSQLStatement {
  struct Value {
    std::string name;  // without the leading colon
    int dataType;      // kDBTypeInteger or kDBTypeText
    DBVariant value;
  };
  std::string text;
  std::vector<Value> values;
};

// What a load works out once rather than for every row, so that each row costs
// the same: the result's column of each field-table row (-1: the result has
// none) and, for the record class last filled, each row's property and the
// text a NULL column gives it.
struct TCompanyRowPlan {
  std::vector<int> columns;
  std::vector<ComPtr<IDBValue>> values;  // the current row's value of each column found
  std::vector<ComPtr<IDBTextValue>> readers;  // each value's reader of its text, where it has one
  std::vector<CompanyField> rules;  // each row's column as the field table reads it back
  const PropInfo* recordClass = nullptr;  // the class's property table; none: not resolved
  std::vector<const PropInfo*> props;
  std::vector<std::string> nullTexts;
  std::string text;  // each column's text in turn, its storage kept from row to row
};

// What a save matches the record against: the owner's cached list of all local
// companies (none when it has none).
using CompanyListSource = std::function<ComPtr<IKjywrInfos>()>;

class TDKDJManageHelper final : public Implements<RefCountedObject, IDKDJManageHelper> {
 public:
  // The error record and the field table. allCompanies is the company manager's
  // GetAllCompanies; it is asked at every save. Raises when the host makes no
  // error record.
  explicit TDKDJManageHelper(CompanyListSource allCompanies);

  ComPtr<IErrorInfo> GetErrorInfo() override { return FErrorInfo; }
  bool LoadCompanies(ComPtr<IKjywrInfos>& companies) override;
  bool SaveCompany(IKjywrInfo* info) override;

  // --- the steps they are made of ------------------------------------------------
  // The field table anew: the shared rows, then the main table's, then the vice
  // table's, each through AddItem.
  void Init();
  void InitBothField();
  void InitMainFiled();
  void InitViceField();
  // A new row appended to the field table (none when it could not be made).
  ComPtr<IFieldItem> AddItem(const std::string& fieldName, const std::string& propName, uint8_t tableKind,
                             uint8_t valueType);
  // What a load works out once for its result: each field-table row's column.
  TCompanyRowPlan MakeRowPlan(IDBFields* fields);
  // Fills info from the current row of fields; plan from MakeRowPlan. A NULL
  // column gives "0" to integer and enumeration properties, the zero date-time to
  // dates and times and "" to the rest; a column the result lacks is logged and
  // leaves its property alone. False on a faulty field table or a property the
  // record lacks.
  bool FillCompanyByDBRecord(IKjywrInfo* info, IDBFields* fields, TCompanyRowPlan& plan);
  // The derived state a loaded record needs: DJXHFlag "Y" when it has a DJXH.
  void DoAfterCommonFill(IKjywrInfo* info);
  // The insert or update of one table (kMainTable or kViceTable) for info. An
  // update of the main table selects the row of old's code (of info's own code
  // when there is no old); one of the vice table selects info's KJYWRID.
  bool MakeSQL(IKjywrInfo* info, IKjywrInfo* old, bool isInsert, uint8_t tableKind, TSQLStatement& sql);
  // The index in companies of the company info belongs to: the first of its
  // KJYWRBM, else (info having a DJXH) the first of its DJXH, letter case
  // ignored; -1 when none.
  int FindCompanyIndex(IKjywrInfos* companies, IKjywrInfo* info);

  // The insert of the main row that stands only when no row of info's code
  // exists: what follows an update, so that a registration whose main row is
  // missing gets one rather than losing its data.
  TSQLStatement MakeMainFillIn(IKjywrInfo* info);

  ComPtr<IErrorInfo> FErrorInfo;
  ComPtr<IFieldItems> FFields;

 private:
  // Resolves plan's properties against info's class: False (with the error set)
  // on a faulty field-table row or a property the record lacks.
  bool ResolveProps(IKjywrInfo* info, TCompanyRowPlan& plan);
  // The columns of one table's rows (with the shared ones), in table order, and
  // the record's values bound to them.
  void ListValues(IKjywrInfo* info, uint8_t tableKind, std::vector<std::string>& columns, TSQLStatement& sql);
  // Sets the error and logs logText followed by its message; answers False.
  bool Fail(int code, const char* message, const std::string& logText);

  CompanyListSource FAllCompanies;
};

}  // namespace vv
