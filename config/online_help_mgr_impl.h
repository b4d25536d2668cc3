// The online-help manager behind IOnlineHelpMgr, the entries of its help
// catalogue and their lists.
//
// The manager reads the catalogue "OnLineHelps.xml" of the sub-application's data
// folder once, when it is made, into four lists (business guide, frequent
// questions, online help, learning-centre key values); a missing or unreadable
// catalogue leaves them empty, with a line in the log. The lists do not change
// afterwards.
//
// A learning-centre page is opened by starting the program "CorvaneClassroom.exe"
// of the platform's folder with one argument, the parameter string that names the
// current agent, the sub-application, the region and the page; the program runs on
// its own. Online-help targets go to the platform's own online help.
#pragma once

#include <string>

#include "frame/business_object.h"
#include "frame/class_ref.h"
#include "frame/host/online_help_mgr_intf.h"
#include "frame/items.h"
#include "frame/prop_info.h"

namespace vv {

inline constexpr const char* kHelpCatalogueFile = "OnLineHelps.xml";
inline constexpr const char* kClassroomProgram = "CorvaneClassroom.exe";
inline constexpr const char* kNoClassroomMsg = "学习中心浏览器组件文件不存在！";
// The online-help entry an empty key stands for.
inline constexpr const char* kDefaultHelpKey = "93100-01-00-00-00";

// The kinds of learning-centre page; the program is told the kind by its name.
enum class TCorvaneClassroomType { content = 0, video = 1 };
const char* ClassroomTypeName(TCorvaneClassroomType type);

class THelpItem final : public BusinessObjectImpl<IHelpItem> {
  std::string FDisplay;
  std::string FKey;
  std::string FValue;
  std::string FRemark;

 public:
  std::string GetDisplay() override { return FDisplay; }
  std::string GetKey() override { return FKey; }
  std::string GetValue() override { return FValue; }
  std::string GetRemark() override { return FRemark; }
  void SetRemark(const std::string& value) override { FRemark = value; }
  void SetKey(const std::string& value) override { FKey = value; }
  void SetValue(const std::string& value) override;
  void SetDisplay(const std::string& value) override { FDisplay = value; }

  static constexpr auto kPublished = Publish<TBusinessObject>(
      "THelpItem",
      Field<&THelpItem::FDisplay>("Display"),
      Field<&THelpItem::FKey>("Key"),
      Property<&THelpItem::FValue, &THelpItem::SetValue>("Value"),
      Field<&THelpItem::FRemark>("Remark"));
  PublishedClass ClassInfo() const noexcept override { return kPublished; }

 private:
  ~THelpItem() override = default;
};

class TOLHelpList final : public TItemsImpl<IOLHelpList> {
 public:
  using TItemsImpl<IOLHelpList>::SetItem;

  ComPtr<IHelpItem> GetHelpItem(int index) override { return ItemAs<IHelpItem>(index); }
  void SetItem(int index, IHelpItem* item) override { TItemsImpl<IOLHelpList>::SetItem(index, static_cast<IInterface*>(item)); }
  ComPtr<IHelpItem> NewHelpItem() override { return Make<THelpItem>(); }

  // The first entry, from index 0, whose Key equals key exactly; none when no
  // entry has it.
  ComPtr<IHelpItem> FindByKey(const std::string& key);

 private:
  ~TOLHelpList() override = default;
};

class TOnlineHelpMgr final : public Implements<TBusinessObject, IOnlineHelpMgr> {
  ComPtr<TOLHelpList> FYWZYList;
  ComPtr<TOLHelpList> FCJWTList;
  ComPtr<TOLHelpList> FOLHelpList;
  ComPtr<TOLHelpList> FKeyValueList;

 public:
  // Makes the four lists and reads the catalogue into them (LoadFile).
  TOnlineHelpMgr();

  void ShowYWZY(const std::string& key) override;
  void ShowCJWT(const std::string& key) override;
  void ShowOnlineHelps(const std::string& key, int arg) override;
  void CloseOnlineHelps(int arg) override;
  void OpenCenterStudyVideo(const std::string& key) override;
  bool OpenClassroomByFunCode(const std::string& text) override;
  void OpenCenterStudy(const std::string& key) override;

  // Reads the data folder's catalogue into the lists, after what they hold. A
  // missing file is logged as "[TOnlineHelpMgr.LoadFile]<path>不存在"; an
  // unreadable or malformed one with its reason, the entries read before it kept.
  void LoadFile();

  // Starts the learning centre with the parameters act, sh, cp, area, type and
  // the page's inner address. 0, also when the program is missing (the user is
  // told); -1 when the start failed, with the reason in the log.
  int OpenCorvaneClassroom(const std::string& act, const std::string& sh, const std::string& cp,
                           const std::string& area, const std::string& type, const std::string& innerURL);

  // The lists as read from the catalogue.
  const ComPtr<TOLHelpList>& BusinessGuideList() const { return FYWZYList; }
  const ComPtr<TOLHelpList>& FrequentQuestionList() const { return FCJWTList; }
  const ComPtr<TOLHelpList>& OnlineHelpList() const { return FOLHelpList; }
  const ComPtr<TOLHelpList>& KeyValueList() const { return FKeyValueList; }

  static constexpr auto kPublished = Publish<TBusinessObject>("TOnlineHelpMgr");
  PublishedClass ClassInfo() const noexcept override { return kPublished; }

 private:
  ~TOnlineHelpMgr() override = default;

  // The entry of key in list opened as a learning-centre page of that type.
  void ShowPage(TOLHelpList& list, const std::string& key, TCorvaneClassroomType type);
  // The key-value entry of key opened as a page of that type, or the log line
  // "[OpenCenterStudy] sValue 为空" when it has no target.
  void OpenCenterStudyPage(const std::string& key, TCorvaneClassroomType type);
  // Target opened as a learning-centre page of that type for the current agent.
  void OpenClassroomPage(const std::string& target, TCorvaneClassroomType type);
};

// The class reference the registry holds under IOnlineHelpMgr's identifier.
extern const ClassRef kTOnlineHelpMgrClass;

// The register and unregister procedures of the manager's service unit.
void RegisterOnlineHelpMgr();
void UnRegisterOnlineHelpMgr();

}  // namespace vv
