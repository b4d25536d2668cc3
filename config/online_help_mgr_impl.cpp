#include "config/online_help_mgr_impl.h"

#include <filesystem>
#include <vector>

#include "config/online_helps.h"
#include "frame/accessors.h"
#include "frame/exceptions.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/required_services.h"
#include "frame/process.h"
#include "frame/service_frame.h"
#include "frame/trace.h"
#include "support/gbk.h"

namespace vv {

namespace {

constexpr const char* kFunCodeMark = "FunCode";
constexpr const char* kClassroomAct = "2";

// text as the 8-bit client carries it: a character GBK cannot hold becomes "?".
std::string Through8Bit(const std::string& text) { return FromGbk(ToGbk(text).bytes); }

// The current agent's code, "" when no agent is current.
std::string CurrentAgentCode() {
  ComPtr<IKjywrInfo> agent = GetCurrentKjywrInfo();
  return agent ? agent->GetKJYWRBM() : "";
}

// Starts the learning centre of the platform's folder with params as its one
// argument. False, with the user told, when the program is not there; raises
// when it is there but cannot be started.
bool StartClassroom(const std::string& params) {
  const std::string program = RequirePlatformManager()->GetPortalDir() + kClassroomProgram;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(program, ec)) {
    RequireUIManager()->ShowMessageEx(kNoClassroomMsg, 0);
    return false;
  }
  std::string error;
  if (!StartProgram(program, {params}, error)) throw Exception(error);
  return true;
}

// The catalogue's list element list read into target: a new entry per Item, in
// file order, with the fields the list keeps.
void ReadList(const TXMLItemListType& list, TOLHelpList& target, bool keyValues) {
  for (int i = 0; i < list.Count(); ++i) {
    const TXMLItemType item = list.Get_Item(i);
    ComPtr<IHelpItem> entry = target.NewHelpItem();
    if (keyValues) {
      entry->SetKey(item.Get_Key());
      entry->SetValue(item.Get_Value());
      entry->SetRemark(item.Get_Remark());
    } else {
      entry->SetDisplay(item.Get_Display());
      entry->SetKey(item.Get_Key());
      entry->SetValue(item.Get_Value());
    }
    target.Add(entry.get());
  }
}

}  // namespace

// --- the service unit ------------------------------------------------------------------------

const ClassRef kTOnlineHelpMgrClass = MakeClassRef<TOnlineHelpMgr>();

void RegisterOnlineHelpMgr() { RegisterServiceClassByGUID(IOnlineHelpMgr::kIID, &kTOnlineHelpMgrClass); }
void UnRegisterOnlineHelpMgr() { UnRegisterServiceClassByGUID(IOnlineHelpMgr::kIID); }

const char* ClassroomTypeName(TCorvaneClassroomType type) {
  return type == TCorvaneClassroomType::video ? "video" : "content";
}

// --- entries and lists -------------------------------------------------------------------------

void THelpItem::SetValue(const std::string& value) {
  // "|" is never part of a multibyte character in UTF-8, so the replacement on
  // the 8-bit form's UTF-8 text touches no other character.
  std::string text = Through8Bit(value);
  for (char& c : text)
    if (c == '|') c = '&';
  FValue = std::move(text);
}

ComPtr<IHelpItem> TOLHelpList::FindByKey(const std::string& key) {
  for (int i = 0; i < GetCount(); ++i) {
    ComPtr<IHelpItem> item = GetHelpItem(i);
    if (item && item->GetKey() == key) return item;
  }
  return nullptr;
}

// --- the catalogue ---------------------------------------------------------------------------------

TOnlineHelpMgr::TOnlineHelpMgr()
    : FYWZYList(Make<TOLHelpList>()),
      FCJWTList(Make<TOLHelpList>()),
      FOLHelpList(Make<TOLHelpList>()),
      FKeyValueList(Make<TOLHelpList>()) {
  LoadFile();
}

void TOnlineHelpMgr::LoadFile() {
  RunGuarded("TOnlineHelpMgr.LoadFile", nullptr, [&] {
    const std::string path = RequireSubAppInfo()->GetDataDir() + kHelpCatalogueFile;
    // Without a catalogue every lookup finds nothing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      LogMsg("[TOnlineHelpMgr.LoadFile]" + path + "不存在");
      return;
    }
    // A failure part-way keeps what was read before it.
    const TXMLOnLineHelpsType root = LoadOnLineHelps(path);
    ReadList(root.Get_OLYWZYList(), *FYWZYList, false);
    ReadList(root.Get_OLCJWTLIst(), *FCJWTList, false);
    ReadList(root.Get_OLHelpList(), *FOLHelpList, false);
    ReadList(root.Get_KeyValueList(), *FKeyValueList, true);
  });
}

// --- the learning centre -----------------------------------------------------------------------------

int TOnlineHelpMgr::OpenCorvaneClassroom(const std::string& act, const std::string& sh, const std::string& cp,
                                         const std::string& area, const std::string& type,
                                         const std::string& innerURL) {
  return RunGuarded("TOnlineHelpMgr.OpenCorvaneClassroom", nullptr, kResultFail, [&] {
    // The host's pairs in their order, then the inner address the platform's way.
    std::string params;
    ComPtr<IBaseFuncs> base = RequireBaseFuncs();
    base->SetParam(params, "act", act);
    base->SetParam(params, "sh", sh);
    base->SetParam(params, "cp", cp);
    base->SetParam(params, "area", area);
    base->SetParam(params, "type", type);
    RequirePlatformManager()->SetParam(params, "qrnInnerURL", innerURL);
    // A missing program is the user's to know; it is no failure here.
    StartClassroom(params);
    return kResultOk;
  });
}

void TOnlineHelpMgr::OpenClassroomPage(const std::string& target, TCorvaneClassroomType type) {
  const std::string cp = RequireSubAppInfo()->GetCode();
  const std::string area = RequirePlatformManager()->GetCurrentXZQHDM();
  OpenCorvaneClassroom(kClassroomAct, CurrentAgentCode(), cp, area, ClassroomTypeName(type), Through8Bit(target));
}

void TOnlineHelpMgr::ShowPage(TOLHelpList& list, const std::string& key, TCorvaneClassroomType type) {
  ComPtr<IHelpItem> entry = list.FindByKey(key);
  if (entry) OpenClassroomPage(entry->GetValue(), type);
}

void TOnlineHelpMgr::ShowYWZY(const std::string& key) {
  RunGuarded("TOnlineHelpMgr.ShowYWZY", nullptr, [&] { ShowPage(*FYWZYList, key, TCorvaneClassroomType::content); });
}

void TOnlineHelpMgr::ShowCJWT(const std::string& key) {
  RunGuarded("TOnlineHelpMgr.ShowCJWT", nullptr, [&] { ShowPage(*FCJWTList, key, TCorvaneClassroomType::content); });
}

void TOnlineHelpMgr::OpenCenterStudyPage(const std::string& key, TCorvaneClassroomType type) {
  ComPtr<IHelpItem> entry = FKeyValueList->FindByKey(key);
  const std::string value = entry ? entry->GetValue() : "";
  if (value.empty()) {
    LogMsg("[OpenCenterStudy] sValue 为空");
    return;
  }
  OpenClassroomPage(value, type);
}

void TOnlineHelpMgr::OpenCenterStudy(const std::string& key) {
  RunUntraced("TOnlineHelpMgr.OpenCenterStudy", nullptr,
              [&] { OpenCenterStudyPage(key, TCorvaneClassroomType::content); });
}

void TOnlineHelpMgr::OpenCenterStudyVideo(const std::string& key) {
  RunUntraced("TOnlineHelpMgr.OpenCenterStudyVideo", nullptr,
              [&] { OpenCenterStudyPage(key, TCorvaneClassroomType::video); });
}

bool TOnlineHelpMgr::OpenClassroomByFunCode(const std::string& text) {
  return RunUntraced("TOnlineHelpMgr.OpenClassroomByFunCode", nullptr, false, [&] {
    // Note the order: cp before sh here.
    std::string params;
    ComPtr<IBaseFuncs> base = RequireBaseFuncs();
    base->SetParam(params, "act", kClassroomAct);
    base->SetParam(params, "cp", RequireSubAppInfo()->GetCode());
    base->SetParam(params, "sh", CurrentAgentCode());
    base->SetParam(params, "area", RequirePlatformManager()->GetCurrentXZQHDM());
    // Nothing to start without the mark.
    const size_t mark = text.find(kFunCodeMark);
    if (mark == std::string::npos) return false;
    // What comes before the first mark is appended as it stands.
    params += Through8Bit(text.substr(0, mark));
    return StartClassroom(params);
  });
}

// --- the platform's online help ---------------------------------------------------------------------

void TOnlineHelpMgr::ShowOnlineHelps(const std::string& key, int arg) {
  RunGuarded("TOnlineHelpMgr.ShowOnlineHelps", nullptr, [&] {
    ComPtr<IHelpItem> entry = FOLHelpList->FindByKey(key.empty() ? kDefaultHelpKey : key);
    if (!entry) return;
    const std::string value = entry->GetValue();
    TraceMsg("[打开Tovik]" + value);
    if (!RequirePlatformManager()->ShowOnlineHelps(value, arg))
      LogMsg("门户提供的PlatformManager.ShowOnlineHelps异常");
  });
}

void TOnlineHelpMgr::CloseOnlineHelps(int arg) {
  (void)arg;  // the platform's help is left open
  RunGuarded("TOnlineHelpMgr.CloseOnlineHelps", nullptr, [] {});
}

}  // namespace vv
