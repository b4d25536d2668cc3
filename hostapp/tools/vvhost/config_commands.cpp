// vvhost's configuration commands, each a road of one of the client's
// configuration services: operator, help, columns, menus and fillmodes.
#include <iostream>
#include <string>

#include "frame/host/column_set_mgr_intf.h"
#include "frame/host/czy_mgr_intf.h"
#include "frame/host/menu_mgr_intf.h"
#include "frame/host/online_help_mgr_intf.h"
#include "frame/host/report_fill_mode_intf.h"
#include "hostapp/base_funcs.h"
#include "hostapp/column_info.h"
#include "hostapp/tools/vvhost/commands.h"

namespace vvhost::cli {

int Operator(Session& session, const Args& args) {
  vv::ComPtr<vv::ICZYManager> czy = CreateLibraryService<vv::ICZYManager>(session);
  if (!czy) return 1;
  // A record that did not load would show as no operator and refuse every password.
  if (czy->GetLastError()->GetErrorCode() != 0) {
    std::printf("the operator record cannot be read: %s\n", czy->GetLastError()->GetErrorMsg().c_str());
    return 1;
  }
  const std::string action = args.empty() ? "show" : args[0];
  if (action == "show") {
    std::printf("XM: %s\nGW: %s\nSJ: %s\nSFQY: %s\npassword set: %s\n", czy->GetXM().c_str(),
                czy->GetGW().c_str(), czy->GetSJ().c_str(), czy->GetSFQY() ? "1" : "0",
                czy->GetMM().empty() ? "no" : "yes");
    return 0;
  }
  // Passwords are read from standard input, never from the command line, where
  // other users of the machine could read them.
  std::string password;
  if (!std::getline(std::cin, password)) {
    std::fprintf(stderr, "vvhost: no password on standard input\n");
    return 1;
  }
  if (!password.empty() && password.back() == '\r') password.pop_back();
  const bool setting = action == "password";
  const int result = setting ? (czy->CheckPasswordRule(password) == 0 ? czy->SavePassword(password) : -1)
                             : czy->CheckPassword(password);
  if (result == 0) {
    std::printf(setting ? "password saved\n" : "password matches\n");
    return 0;
  }
  std::printf("%s\n", czy->GetLastError()->GetErrorMsg().c_str());
  return 1;
}

int Help(Session& session, const Args& args) {
  session.host.Debug().ClearLines();
  vv::ComPtr<vv::IOnlineHelpMgr> help = CreateLibraryService<vv::IOnlineHelpMgr>(session);
  if (!help) return 1;
  const std::string key = args.empty() ? "" : args[0];
  session.Global().platform->ClearCalls();
  help->ShowOnlineHelps(key, 0);
  PrintLogLines(session, false);
  const std::vector<PlatformCall> shown = session.Global().platform->CallsOf("ShowOnlineHelps");
  if (shown.empty()) {
    std::printf("no online-help entry for \"%s\"\n", key.c_str());
    return 1;
  }
  std::printf("shown: %s\n", shown[0].args[0].c_str());
  return 0;
}

namespace {

// The sample income grid of the columns command: field, title and kind (2 and 3
// are the summable kinds).
struct SampleColumn {
  const char* field;
  const char* caption;
  int kind;
};
constexpr SampleColumn kSampleGrid[] = {
    {"GH", "工号", 1},   {"XM", "姓名", 1}, {"ZZLX", "证照类型", 1}, {"ZZHM", "证照号码", 1},
    {"SRE", "收入额", 2}, {"SE", "税额", 3}, {"BZ", "备注", 1},
};

vv::ComPtr<ColumnInfoList> SampleGrid() {
  vv::ComPtr<ColumnInfoList> grid = vv::Make<ColumnInfoList>();
  for (const SampleColumn& column : kSampleGrid)
    grid->AddColumn(vv::Make<ColumnInfo>(column.field, column.caption, column.kind));
  return grid;
}

// The named columns of args (from the third on) take the first positions of set's
// items in their order ("-" before one hides it), the others follow in grid order;
// then the set is saved. False after saying why.
bool SaveColumnSet(Session& session, vv::IColumnSetManager& manager, vv::IColumnSetItems& items, const Args& args) {
  const std::string& set = args[1];
  const int named = static_cast<int>(args.size()) - 2;
  for (int i = 0; i < items.GetCount(); ++i) items.GetColumnSetItem(i)->SetXH(named + i);
  for (int i = 0; i < named; ++i) {
    const std::string& column = args[static_cast<size_t>(i) + 2];
    const bool hide = !column.empty() && column[0] == '-';
    vv::ComPtr<vv::IColumnSetItem> item = items.FindColumnSetItem(hide ? column.substr(1) : column);
    if (!item) {
      std::fprintf(stderr, "vvhost: the sample grid has no column %s\n", column.c_str());
      return false;
    }
    item->SetXH(i);
    item->SetIsVisible(!hide);
  }
  session.host.Debug().ClearLines();
  if (manager.SaveColumnSetItems(set, &items) != 0) {
    // The manager keeps its reason in the log; the host shows it.
    std::string reason;
    for (const Debugger::Line& line : session.host.Debug().Lines())
      if (line.kind == Debugger::Kind::kLogW) reason = line.text;
    std::printf("column set %s not saved: %s\n", set.c_str(), reason.c_str());
    return false;
  }
  std::printf("column set %s saved\n", set.c_str());
  return true;
}

}  // namespace

int Columns(Session& session, const Args& args) {
  vv::ComPtr<vv::IColumnSetManager> manager = CreateLibraryService<vv::IColumnSetManager>(session);
  if (!manager) return 1;
  const std::string& set = args[1];
  vv::ComPtr<vv::IColumnSetItems> items = manager->GetColumnSetItems(set, SampleGrid().get());
  if (args[0] == "save" && !SaveColumnSet(session, *manager, *items, args)) return 1;
  for (int i = 0; i < items->GetCount(); ++i) {
    vv::ComPtr<vv::IColumnSetItem> item = items->GetColumnSetItem(i);
    std::printf("%s XH=%d visible=%d sum=%d export=%d fix=%d sort=%d\n", item->GetFieldName().c_str(),
                item->GetXH(), item->GetIsVisible() ? 1 : 0, item->GetIsSum(), item->GetIsExport() ? 1 : 0,
                item->GetIsFix() ? 1 : 0, static_cast<int>(item->GetSortDirection()));
  }
  vv::ComPtr<ColumnInfoList> grid = SampleGrid();
  manager->ApplyColumnSet(set, grid.get());
  std::string arranged;
  for (int i = 0; i < grid->GetCount(); ++i) {
    vv::ComPtr<vv::IColumnInfo> column = grid->Get(i);
    arranged += (i ? " " : "") + std::string(column->GetVisible() ? "" : "-") + column->GetFieldName();
  }
  std::printf("grid: %s\n", arranged.c_str());
  return 0;
}

int Menus(Session& session, const Args& args) {
  const std::string kind = args.empty() ? "00" : args[0];
  vv::ComPtr<vv::IMenuManager> menus = CreateLibraryService<vv::IMenuManager>(session);
  if (!menus) return 1;
  PlatformManager& platform = *session.Global().platform;
  // A platform without menus of its own offers the fixed menu codes, as the
  // manager answers them.
  if (platform.GetAllMenus().empty()) {
    std::vector<std::string> codes;
    for (const vv::FixedMenuCode& row : vv::kFixedMenuCodes) codes.push_back(((*menus).*row.getter)());
    platform.SetMenus(codes);
    menus->Init();
  }
  menus->GetErrorInfo()->Clear();
  const int result = menus->SetMenusState(kind);
  std::printf("SetMenusState(%s): %d\n", kind.c_str(), result);
  for (const std::string& code : menus->GetShowMenus()) std::printf("show %s\n", code.c_str());
  for (const std::string& code : menus->GetHideMenus()) std::printf("hide %s\n", code.c_str());
  if (result == 0) return 0;
  // The manager records a failure of its own, but refuses an unknown edition and
  // a client that is not running normally without a record: the reason is then
  // the host's to tell.
  const std::string runFlag = session.Global().GetRunFlag();
  std::string reason = menus->GetErrorInfo()->GetErrorMsg();
  if (reason.empty() && runFlag != "0")
    reason = "the menus are left alone while the client's run flag is \"" + runFlag + "\"";
  if (reason.empty()) reason = "no edition kind \"" + kind + "\" (\"00\" or \"99\")";
  std::printf("%s\n", reason.c_str());
  return 1;
}

int FillModes(Session& session, const Args& args) {
  GlobalAccess& global = session.Global();
  if (!args.empty()) {
    // The host's installation owns the enciphered file; here it is made from a plain one.
    std::string error;
    if (!EncryptFile(args[0], global.subAppInfo->GetDataDir() + "RepFillMode.dat", global.fileKey, error)) {
      std::fprintf(stderr, "vvhost: %s\n", error.c_str());
      return 1;
    }
  }
  session.host.Debug().ClearLines();
  vv::ComPtr<vv::IReportFillModeManager> manager = CreateLibraryService<vv::IReportFillModeManager>(session);
  if (!manager) return 1;
  PrintLogLines(session, false);
  vv::ComPtr<vv::IRepFillModeItems> modes;
  manager->GetItems(modes);
  for (int i = 0; modes && i < modes->GetCount(); ++i)
    std::printf("mode %d %s\n", modes->Get(i)->GetMode(), modes->Get(i)->GetCaption().c_str());
  vv::ComPtr<vv::IRFModeCategoryItems> categories;
  manager->GetCategories(categories);
  if (!categories) {
    std::printf("no current fill mode\n");
    // The library knows only that the file did not decipher; the host knows why.
    if (!global.baseFuncs->lastError.empty()) std::printf("host: %s\n", global.baseFuncs->lastError.c_str());
    return 1;
  }
  for (int i = 0; i < categories->GetCount(); ++i) {
    vv::ComPtr<vv::IRFModeCategoryItem> category = categories->Get(i);
    std::printf("category %s %s\n", category->GetCode().c_str(), category->GetName().c_str());
    vv::ComPtr<vv::IRFModeReportItems> reports = category->GetReports();
    for (int j = 0; j < reports->GetCount(); ++j)
      std::printf("  report %s enabled=%d\n", reports->Get(j)->GetName().c_str(), reports->Get(j)->GetEnable() ? 1 : 0);
  }
  return 0;
}

}  // namespace vvhost::cli
