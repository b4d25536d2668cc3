#include "company/dkdj_manage_helper.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame/accessors.h"
#include "frame/business_object.h"
#include "frame/clock.h"
#include "frame/db_transaction.h"
#include "frame/error_codes.h"
#include "frame/error_info.h"
#include "frame/exceptions.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/required_services.h"
#include "frame/scope.h"
#include "frame/text/dates.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "frame/trace.h"

namespace vv {

namespace {

// Log lines.
constexpr const char* kNoQueryLog = "TDKDJManageHelper.LoadCompanies 创建数据库查询接口失败，详情：%s。";
constexpr const char* kQueryFailedLog = "TDKDJManageHelper.LoadCompanies 数据库执行异常，详情：%s，错误信息：%s。";
constexpr const char* kEmptyNameLog = "TDKDJManageHelper.FillCompanyByDBRecord 字段或属性名为空，提示：%s";
constexpr const char* kNoPropLog = "TDKDJManageHelper.FillCompanyByDBRecord IKjywrInfo中属性【%s】不存在，提示：%s";
constexpr const char* kNoColumnLog = "TDKDJManageHelper.FillCompanyByDBRecord 数据库缺少字段【%s】。";
constexpr const char* kSaveBadParamLog = "TDKDJManageHelper.SaveCompany 参数异常，提示：";
constexpr const char* kSaveNoIdLog = "TDKDJManageHelper.SaveCompany 扣缴义务人ID为-1，提示：";
constexpr const char* kNoCommandLog = "TDKDJManageHelper.SaveCompany 创建数据库执行接口失败，详情：%s。";

constexpr const char* kRegisteTimeProp = "REGISTETIME";
constexpr const char* kNotBusinessObjectMsg = "企业信息不是业务对象。";
// The parameter of the main row an update selects: the matched company's code,
// which differs from the record's own when the code changes.
constexpr const char* kKeyParam = "KEY_KJYWRBM";

// A bare value that reads as an integer is bound as one, every other value as text.
TSQLStatement::Value BoundValue(const std::string& column, uint8_t valueType, const std::string& text) {
  if (const std::optional<int64_t> number = BareIntegerOf(valueType, text)) return {column, kDBTypeInteger, *number};
  return {column, kDBTypeText, text};
}

// Every item followed by separator and a blank, the last pair removed.
std::string JoinStrings(const std::vector<std::string>& list, char separator) {
  std::string text;
  for (const std::string& item : list) {
    text += item;
    text += separator;
    text += ' ';
  }
  if (!text.empty()) text.resize(text.size() - 2);
  return text;
}

// Sets the statement as the command's text with its values and runs it.
bool Run(IDBCommand* command, const TSQLStatement& statement) {
  TraceSQL(statement.text);
  command->SetSQL(statement.text);
  ComPtr<IDBParams> params = command->GetParams();
  params->Clear();
  for (const TSQLStatement::Value& v : statement.values) params->Add(v.name, v.dataType, v.value);
  return command->Execute();
}

// After the main row of another code was rewritten to the record's code: every
// registration that still points at the other code follows it.
TSQLStatement ViceRowsMoved(const std::string& fromCode, const std::string& toCode) {
  return {"UPDATE KJYWRXXBMFB SET KJYWRBM = :KJYWRBM WHERE KJYWRBM = :" + std::string(kKeyParam),
          {{"KJYWRBM", kDBTypeText, toCode}, {kKeyParam, kDBTypeText, fromCode}}};
}

}  // namespace

TDKDJManageHelper::TDKDJManageHelper(CompanyListSource allCompanies)
    : FErrorInfo(NewErrorInfo()), FFields(Make<TFieldItems>()), FAllCompanies(std::move(allCompanies)) {
  Init();
}

bool TDKDJManageHelper::Fail(int code, const char* message, const std::string& logText) {
  FErrorInfo->SetError(code, message);
  LogMsg(logText + FErrorInfo->GetErrorMsg());
  return false;
}

// --- the field table ---------------------------------------------------------------

void TDKDJManageHelper::Init() {
  RunGuarded("TDKDJManageHelper.Init", FErrorInfo, [&] {
    FFields->Clear();
    InitBothField();
    InitMainFiled();
    InitViceField();
  });
}

namespace {

// The rows of kCompanyFields of one table kind, in table order, through add.
template <class Add>
void AddRowsOf(uint8_t tableKind, Add&& add) {
  for (const CompanyField& f : kCompanyFields)
    if (f.tableKind == tableKind) add(f);
}

}  // namespace

void TDKDJManageHelper::InitBothField() {
  RunGuarded("TDKDJManageHelper.InitBothField", FErrorInfo, [&] {
    AddRowsOf(kBothTables, [&](const CompanyField& f) { AddItem(f.field, f.prop, f.tableKind, f.valueType); });
  });
}

void TDKDJManageHelper::InitMainFiled() {
  RunGuarded("TDKDJManageHelper.InitMainFiled", FErrorInfo, [&] {
    AddRowsOf(kMainTable, [&](const CompanyField& f) { AddItem(f.field, f.prop, f.tableKind, f.valueType); });
  });
}

void TDKDJManageHelper::InitViceField() {
  RunGuarded("TDKDJManageHelper.InitViceField", FErrorInfo, [&] {
    AddRowsOf(kViceTable, [&](const CompanyField& f) { AddItem(f.field, f.prop, f.tableKind, f.valueType); });
  });
}

ComPtr<IFieldItem> TDKDJManageHelper::AddItem(const std::string& fieldName, const std::string& propName,
                                              uint8_t tableKind, uint8_t valueType) {
  return RunGuarded("TDKDJManageHelper.AddItem", FErrorInfo, ComPtr<IFieldItem>(), [&] {
    ComPtr<IFieldItem> item = Make<TFieldItem>();
    item->SetFieldName(fieldName);
    item->SetPropName(propName);
    item->SetTableKind(tableKind);
    item->SetValueType(valueType);
    FFields->Add(item.get());
    return item;
  });
}

// --- loading -------------------------------------------------------------------------

bool TDKDJManageHelper::LoadCompanies(ComPtr<IKjywrInfos>& companies) {
  // A load that fails once the list was started leaves the caller none, never a
  // part of the companies.
  bool started = false;
  const bool loaded = RunGuarded("TDKDJManageHelper.LoadCompanies", FErrorInfo, false, [&] {
    ComPtr<IDBMechanism> db = RequireDBMechanism();
    ComPtr<IDBQuery> query = db->NewQuery(nullptr);
    if (!query) {
      FErrorInfo->SetError(kManageHelperErrorCode, kLoadCompaniesFailedMsg);
      LogFmt(kNoQueryLog, {db->GetLastError()});
      return false;
    }
    if (!query->OpenSQL(kLoadCompaniesSQL)) {
      FErrorInfo->SetError(kErrDatabase, kErrDatabaseMsg);
      LogFmt(kQueryFailedLog, {db->GetLastError(), FErrorInfo->GetErrorMsg()});
      return false;
    }
    started = true;
    if (companies)
      companies->Clear();
    else
      companies = RequireKjywrInfoManager()->NewKjywrInfos();
    ComPtr<IGlobalAccess> global = GlobalAccess();
    ComPtr<IDBFields> fields = query->GetFields();
    TCompanyRowPlan plan = MakeRowPlan(fields.get());
    // Stepped to the end rather than counted first: a count reads every row once
    // more, and a row that fails to come raises from Next instead of shortening
    // the list unseen.
    for (; !query->Eof(); query->Next()) {
      ComPtr<IKjywrInfo> info = Required(global->NewKjywrInfo(), "企业信息");
      if (!FillCompanyByDBRecord(info.get(), fields.get(), plan)) return false;
      companies->Add(info.get());
    }
    return true;
  });
  if (!loaded && started) companies = nullptr;
  return loaded;
}

TCompanyRowPlan TDKDJManageHelper::MakeRowPlan(IDBFields* fields) {
  TCompanyRowPlan plan;
  for (int i = 0, n = FFields->GetCount(); i < n; ++i) {
    ComPtr<IFieldItem> item = FFields->GetFieldItem(i);
    const std::string field = item ? item->GetFieldName() : "";
    const int column = item ? fields->IndexOf(field) : -1;
    plan.columns.push_back(column);
    // A value follows the current row: it is taken once for the whole result.
    plan.values.push_back(column < 0 ? nullptr : fields->Get(column));
    plan.readers.push_back(QueryAs<IDBTextValue>(plan.values.back().get()));
    // A row the frame's table does not know reads back as stored.
    CompanyField rule{"", "", kMainTable, kTextValue};
    for (const CompanyField& f : kCompanyFields)
      if (field == f.field) rule = f;
    plan.rules.push_back(rule);
  }
  return plan;
}

bool TDKDJManageHelper::ResolveProps(IKjywrInfo* info, TCompanyRowPlan& plan) {
  TBusinessObject* object = info->GetObject();
  plan.recordClass = nullptr;
  plan.props.clear();
  plan.nullTexts.clear();
  for (int i = 0, n = FFields->GetCount(); i < n; ++i) {
    ComPtr<IFieldItem> item = FFields->GetFieldItem(i);
    const std::string field = item->GetFieldName(), prop = item->GetPropName();
    if (field.empty() || prop.empty()) {
      FErrorInfo->SetError(kManageHelperErrorCode, kFieldTableFaultMsg);
      LogFmt(kEmptyNameLog, {FErrorInfo->GetErrorMsg()});
      return false;
    }
    if (!info->HasProp(prop)) {
      FErrorInfo->SetError(kManageHelperErrorCode, kFieldTableFaultMsg);
      LogFmt(kNoPropLog, {prop, FErrorInfo->GetErrorMsg()});
      return false;
    }
    plan.props.push_back(object->FindClassProp(prop));
    plan.nullTexts.push_back(NullPropText(info->GetPropDataTypeByName(prop)));
  }
  // An object with a property list of its own may type its properties otherwise:
  // it is resolved again for each record.
  if (object->OwnsPropList()) plan.recordClass = object->ClassInfo().props.data();
  return true;
}

bool TDKDJManageHelper::FillCompanyByDBRecord(IKjywrInfo* info, IDBFields* fields, TCompanyRowPlan& plan) {
  return RunGuarded("TDKDJManageHelper.FillCompanyByDBRecord", FErrorInfo, false, [&] {
    const int count = FFields ? FFields->GetCount() : 0;
    if (count == 0 || static_cast<int>(plan.columns.size()) != count) return false;
    TBusinessObject* object = info->GetObject();
    if (!object) throw Exception(kNotBusinessObjectMsg);
    const bool sameClass = plan.recordClass && object->OwnsPropList() &&
                           object->ClassInfo().props.data() == plan.recordClass;
    if (!sameClass && !ResolveProps(info, plan)) return false;
    for (int i = 0; i < count; ++i) {
      const size_t at = static_cast<size_t>(i);
      const int column = plan.columns[at];
      if (column < 0) {
        LogFmt(kNoColumnLog, {FFields->GetFieldItem(i)->GetFieldName()});
        continue;
      }
      // Only an empty text can be a NULL: the type is asked again only then.
      ComPtr<IDBValue> asked;  // a value the plan does not hold
      ComPtr<IDBTextValue> askedReader;
      IDBValue* value = at < plan.values.size() ? plan.values[at].get() : nullptr;
      IDBTextValue* reader = value ? plan.readers[at].get() : nullptr;
      if (!value) {
        value = (asked = fields->Get(column)).get();
        reader = (askedReader = QueryAs<IDBTextValue>(value)).get();
      }
      ReadWideStringOf(*value, reader, plan.text);
      const bool isNull = plan.text.empty() && value->IsNull();
      SetStoredColumn(*object, *plan.props[at], plan.rules[at], plan.text, isNull, plan.nullTexts[at]);
    }
    DoAfterCommonFill(info);
    return true;
  });
}

void TDKDJManageHelper::DoAfterCommonFill(IKjywrInfo* info) {
  RunGuarded("TDKDJManageHelper.DoAfterCommonFill", FErrorInfo, [&] {
    if (info->GetDJXHFlag().empty() && !info->GetDJXH().empty()) info->SetDJXHFlag("Y");
  });
}

// --- saving --------------------------------------------------------------------------

int TDKDJManageHelper::FindCompanyIndex(IKjywrInfos* companies, IKjywrInfo* info) {
  const int byCode = companies->IndexOfCode(info->GetKJYWRBM());
  const std::string djxh = info->GetDJXH();
  if (byCode != -1 || djxh.empty()) return byCode;
  for (int i = 0, n = companies->GetCount(); i < n; ++i) {
    ComPtr<IKjywrInfo> company = companies->Get(i);
    if (company && SameText(company->GetDJXH(), djxh)) return i;
  }
  return -1;
}

void TDKDJManageHelper::ListValues(IKjywrInfo* info, uint8_t tableKind, std::vector<std::string>& columns,
                                   TSQLStatement& sql) {
  for (int i = 0, n = FFields->GetCount(); i < n; ++i) {
    ComPtr<IFieldItem> item = FFields->GetFieldItem(i);
    if (item->GetTableKind() != tableKind && item->GetTableKind() != kBothTables) continue;
    const std::string column = item->GetFieldName();
    columns.push_back(column);
    sql.values.push_back(BoundValue(column, item->GetValueType(), info->GetPropTextByName(item->GetPropName())));
  }
}

bool TDKDJManageHelper::MakeSQL(IKjywrInfo* info, IKjywrInfo* old, bool isInsert, uint8_t tableKind,
                                TSQLStatement& sql) {
  return RunGuarded("TDKDJManageHelper.MakeSQL", FErrorInfo, false, [&] {
    std::vector<std::string> columns, items;
    TSQLStatement made;
    ListValues(info, tableKind, columns, made);
    const bool main = tableKind == kMainTable;
    if (isInsert) {
      for (const std::string& column : columns) items.push_back(":" + column);
      made.text = std::string("INSERT INTO ") + (main ? "KJYWRXXB" : "KJYWRXXBMFB") + "(" + JoinStrings(columns, ',') +
                  ") VALUES(" + JoinStrings(items, ',') + ")";
    } else {
      for (const std::string& column : columns) items.push_back(column + " = :" + column);
      if (main) {
        made.text = "UPDATE KJYWRXXB SET " + JoinStrings(items, ',') + " WHERE KJYWRBM = :" + kKeyParam;
        made.values.push_back({kKeyParam, kDBTypeText, (old ? old : info)->GetKJYWRBM()});
      } else {
        made.text = "UPDATE KJYWRXXBMFB SET " + JoinStrings(items, ',') + " WHERE KJYWRID = :KJYWRID";
      }
    }
    sql = std::move(made);
    return true;
  });
}

TSQLStatement TDKDJManageHelper::MakeMainFillIn(IKjywrInfo* info) {
  std::vector<std::string> columns, items;
  TSQLStatement made;
  ListValues(info, kMainTable, columns, made);
  for (const std::string& column : columns) items.push_back(":" + column);
  made.text = "INSERT INTO KJYWRXXB(" + JoinStrings(columns, ',') + ") SELECT " + JoinStrings(items, ',') +
              " WHERE NOT EXISTS (SELECT 1 FROM KJYWRXXB WHERE KJYWRBM = :KJYWRBM)";
  return made;
}

bool TDKDJManageHelper::SaveCompany(IKjywrInfo* info) {
  return RunGuarded("TDKDJManageHelper.SaveCompany", FErrorInfo, false, [&] {
    // A record the tables can hold: a code and an assigned id.
    if (!info || info->GetKJYWRBM().empty())
      return Fail(kManageHelperErrorCode, kSaveBadRecordMsg, kSaveBadParamLog);
    if (info->GetKJYWRID() == -1) return Fail(kManageHelperErrorCode, kSaveBadRecordMsg, kSaveNoIdLog);

    // The command every statement of the save runs on.
    ComPtr<IDBMechanism> db = RequireDBMechanism();
    ComPtr<IDBCommand> command = db->NewCommand(nullptr);
    if (!command) {
      FErrorInfo->SetError(kManageHelperErrorCode, kSaveFailedMsg);
      LogFmt(kNoCommandLog, {db->GetLastError()});
      return false;
    }

    // The stored registration of the record's id, and the company of its code
    // (or DJXH), among the local companies.
    ComPtr<IKjywrInfos> all = FAllCompanies ? FAllCompanies() : nullptr;
    if (!all) throw Exception(kNoLocalCompanyListMsg);
    const int idIndex = all->IndexOfID(info->GetKJYWRID());
    const bool newById = idIndex == -1;
    const int codeIndex = FindCompanyIndex(all.get(), info);
    ComPtr<IKjywrInfo> stored = newById ? nullptr : all->Get(idIndex);
    ComPtr<IKjywrInfo> old = codeIndex != -1 ? all->Get(codeIndex) : stored;

    // A new registration, or one taken up again, is stamped; an unregistration
    // or a plain update keeps the time it has. A failed save puts it back.
    const std::string registeTime = info->GetPropTextByName(kRegisteTimeProp);
    ScopeExit restoreTime("TDKDJManageHelper.SaveCompany", [&] {
      if (info->HasProp(kRegisteTimeProp)) info->SetPropTextByName(kRegisteTimeProp, registeTime);
    });
    const bool takenUp = stored && !stored->IsValid() && info->IsValid();
    if ((newById || takenUp) && info->HasProp(kRegisteTimeProp))
      info->SetPropTextByName(kRegisteTimeProp, FormatDateTime(kStoredDateTimeFormat, Now()));

    // The statements of both tables, and what follows from the main row's.
    const bool mainInsert = newById && codeIndex == -1;
    std::vector<TSQLStatement> statements(2);
    if (!MakeSQL(info, old.get(), mainInsert, kMainTable, statements[0])) return false;
    if (!MakeSQL(info, old.get(), newById, kViceTable, statements[1])) return false;
    if (!mainInsert) {
      statements.push_back(MakeMainFillIn(info));
      const std::string key = old ? old->GetKJYWRBM() : info->GetKJYWRBM();
      if (key != info->GetKJYWRBM()) statements.push_back(ViceRowsMoved(key, info->GetKJYWRBM()));
    }

    // One transaction: either every statement's change stands, or none.
    TransactionScope transaction(db, TransactionMode::kOwn);
    for (const TSQLStatement& statement : statements) {
      if (Run(command.get(), statement)) continue;
      FErrorInfo->SetError(kManageHelperErrorCode, kSaveFailedMsg);
      LogMsg("TDKDJManageHelper.SaveCompany 执行SQL：" + command->GetSQL() + "失败，原因：" + command->GetLastError() +
             "，提示：" + FErrorInfo->GetErrorMsg());
      return false;
    }
    transaction.Commit();
    restoreTime.Dismiss();
    return true;
  });
}

}  // namespace vv
