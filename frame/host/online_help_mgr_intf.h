// The online-help manager, the library's own service, as the host reaches it
// through its factory: it turns the help keys of the client's screens into help
// targets and opens them, either in the platform's own online help or in the
// learning-centre program.
//
// The keys and targets come from the help catalogue "OnLineHelps.xml" in the
// sub-application's data folder, read once when the manager is made. A key is
// looked up exactly (letter case counts) and the first entry of that key wins. No
// operation raises: every failure is a line in the host debugger's log, and a
// missing learning-centre program is told to the user.
#pragma once

#include <string>

#include "frame/business_object.h"
#include "frame/com.h"
#include "frame/items.h"

namespace vv {

// One entry of the help catalogue. Texts are stored as they are set, except that
// SetValue puts "&" for every "|" (the catalogue cannot hold "&" plainly).
struct IHelpItem : IBusinessObject {
  static constexpr Guid kIID = "{000F9D5C-CDDA-4B97-BD7D-A08C4B5BCA6F}"_guid;
  using Parent = IBusinessObject;

  // The text shown for the entry.
  virtual std::string GetDisplay() = 0;
  // The lookup key.
  virtual std::string GetKey() = 0;
  // The target handed on: a learning-centre page's inner address or a help target
  // of the platform.
  virtual std::string GetValue() = 0;
  virtual std::string GetRemark() = 0;
  virtual void SetRemark(const std::string& value) = 0;
  virtual void SetKey(const std::string& value) = 0;
  // Stores value with every "|" made "&"; the text is first taken to GBK and
  // back, so that a character GBK cannot hold becomes "?".
  virtual void SetValue(const std::string& value) = 0;
  virtual void SetDisplay(const std::string& value) = 0;
};

// A list of help entries.
struct IOLHelpList : IItems {
  static constexpr Guid kIID = "{F3492685-3945-4F68-BD95-EBD29A1C0776}"_guid;
  using Parent = IItems;
  using IItems::SetItem;

  // Entry index as a help entry; none outside the list.
  virtual ComPtr<IHelpItem> GetHelpItem(int index) = 0;
  // Entry index takes item; an index outside the list raises EListError.
  virtual void SetItem(int index, IHelpItem* item) = 0;
  // A new, empty entry; it is not added to the list.
  virtual ComPtr<IHelpItem> NewHelpItem() = 0;
};

struct IOnlineHelpMgr : IInterface {
  static constexpr Guid kIID = "{B6A053DA-C682-4D17-BBC0-621E985E25E6}"_guid;
  using Parent = IInterface;

  // Opens the business-guide entry of key as a learning-centre page; an unknown
  // key does nothing.
  virtual void ShowYWZY(const std::string& key) = 0;
  // Opens the frequent-questions entry of key as a learning-centre page; an
  // unknown key does nothing.
  virtual void ShowCJWT(const std::string& key) = 0;
  // Hands the online-help entry of key (the entry "93100-01-00-00-00" for an
  // empty key) with arg, unchanged, to the platform's own online help; an
  // unknown key does nothing and the platform is not asked.
  virtual void ShowOnlineHelps(const std::string& key, int arg) = 0;
  // Does nothing but trace; the platform's help stays as it is.
  virtual void CloseOnlineHelps(int arg) = 0;
  // Opens the learning-centre entry of key as a video; a key without an entry or
  // with an empty target is logged and does nothing else.
  virtual void OpenCenterStudyVideo(const std::string& key) = 0;
  // Starts the learning centre with the part of text before its first "FunCode"
  // appended to the parameters. True when the program was started; False for a
  // text without "FunCode", a missing program (told to the user) or a failure.
  virtual bool OpenClassroomByFunCode(const std::string& text) = 0;
  // Opens the learning-centre entry of key as a content page; a key without an
  // entry or with an empty target is logged and does nothing else.
  virtual void OpenCenterStudy(const std::string& key) = 0;
};

}  // namespace vv
