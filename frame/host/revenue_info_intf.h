// Rule files as the host and every room of the library reach them: one rule file
// (IRevenueInfo), the keyed list of rule files that one registration carries
// (IRevenueInfos), the registration information a host fills before it asks the
// withholding-agent manager to register an agent (IDKDJRegInfo), and two small
// holders of the host's values (ISecurityInfo, ISwitchInfo). The withholding room
// implements them all.
//
// IRevenueInfo is a business object whose six published properties are readable
// and writable as text by name; its XML text (XMLWJ) is GBK bytes kept exactly as
// they came and is reached only through GetXMLWJ and SetXMLWJ.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "frame/business_object.h"
#include "frame/com.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/items.h"
#include "frame/text/dates.h"

namespace vv {

struct IRevenueInfo : IBusinessObject {
  static constexpr Guid kIID = "{8930F07E-D4B9-488F-BAED-CEAF477AF78B}"_guid;
  using Parent = IBusinessObject;

  // The type description (column LXSM): the list's key.
  virtual std::string GetName() = 0;
  // The rule type id, for example "1001".
  virtual std::string GetLXID() = 0;
  // The update time of the stored rule file.
  virtual TDateTime GetGXSJ() = 0;
  // The use type.
  virtual int32_t GetSYLX() = 0;
  // The digest text as the bureau gives it.
  virtual std::string GetMD5BM() = 0;
  // The whole XML text as zero-terminated GBK bytes; valid while the item lives and
  // its XML text is not set again.
  virtual const char* GetXMLWJ() = 0;
  // The update time offered by the bureau's update list.
  virtual TDateTime GetNewGXSJ() = 0;
  virtual void SetName(const std::string& value) = 0;
  virtual void SetLXID(const std::string& value) = 0;
  virtual void SetGXSJ(TDateTime value) = 0;
  virtual void SetSYLX(int32_t value) = 0;
  virtual void SetMD5BM(const std::string& value) = 0;
  // Copies the zero-terminated bytes of value as they stand (none is the empty text).
  virtual void SetXMLWJ(const char* value) = 0;
  virtual void SetNewGXSJ(TDateTime value) = 0;
  // Name, LXID, MD5BM and the XML text empty, both times the smallest date-time,
  // SYLX 1.
  virtual void Clear() = 0;

 protected:
  ~IRevenueInfo() = default;
};

// Where a registration takes its files from (RegMode of IRevenueInfos and of the
// registration information): the tax bureau over the network, or a media file.
inline constexpr int kNetworkRegMode = 0;
inline constexpr int kMediaRegMode = 1;

struct IRevenueInfos : IInterface {
  static constexpr Guid kIID = "{9113AC06-B4BB-479F-A02F-3655400F77AC}"_guid;
  using Parent = IInterface;

  // The list's own error record: SaveRuleFiles leaves its failures there.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // kNetworkRegMode or kMediaRegMode.
  virtual int GetRegMode() = 0;
  // The path of the media registration file.
  virtual std::string GetRegFile() = 0;
  // A text held for the registration (the agent's DZBSZH).
  virtual std::string GetExtText() = 0;
  virtual int GetCount() = 0;
  // The obtained files' paths as one text, entries separated by CR LF; valid until
  // the file list is set again or the list is destroyed.
  virtual const char* GetFileList() = 0;
  // The item at index; an index outside 0 to count-1 raises EListError.
  virtual ComPtr<IRevenueInfo> GetItem(int index) = 0;
  // The item IndexOf finds for name, or none.
  virtual ComPtr<IRevenueInfo> FindByName(const std::string& name) = 0;
  // The item IndexOfLXID finds for lxid, or none.
  virtual ComPtr<IRevenueInfo> FindByLXID(const std::string& lxid) = 0;
  // The handler told of every slot added or removed; none when not set.
  virtual ItemsNotifyEvent GetOnNotify() = 0;
  virtual void SetRegMode(int value) = 0;
  virtual void SetRegFile(const std::string& value) = 0;
  virtual void SetExtText(const std::string& value) = 0;
  // Replaces the file list by the lines of value (CR LF, CR or LF end a line).
  virtual void SetFileList(const char* value) = 0;
  // The slot at index holds item from now on (none is allowed); an index outside
  // raises EListError. Notifies nothing.
  virtual void PutItem(int index, IRevenueInfo* item) = 0;
  // PutItem at IndexOf(name) when that finds an item; nothing otherwise.
  virtual void PutByName(const std::string& name, IRevenueInfo* item) = 0;
  // PutItem at IndexOfLXID(lxid) when that finds an item; nothing otherwise.
  virtual void PutByLXID(const std::string& lxid, IRevenueInfo* item) = 0;
  virtual void SetOnNotify(ItemsNotifyEvent handler) = 0;
  // The item named name (letter case ignored) when there is one; else a new item
  // of that name appended.
  virtual ComPtr<IRevenueInfo> Add(const std::string& name) = 0;
  // Releases every item; RegMode kNetworkRegMode, RegFile and ExtText empty. The file
  // list stays.
  virtual void Clear() = 0;
  // Releases and removes the item at index; an index outside raises EListError.
  virtual void Delete(int index) = 0;
  // The item named name when there is one (nothing is inserted); else a new item
  // of that name inserted at index (0 to count), later items moving up by one; an
  // index outside raises EListError.
  virtual ComPtr<IRevenueInfo> Insert(int index, const std::string& name) = 0;
  // The index of the item named name, letter case ignored (the later one of two
  // equal names); -1 when absent. Never answers an item by a name it no longer has.
  virtual int IndexOf(const std::string& name) = 0;
  // The first index whose item's LXID equals lxid, letter case ignored; -1 when none.
  virtual int IndexOfLXID(const std::string& lxid) = 0;
  // Writes the items into table PZB for the agent whose id is the value of key
  // "KJYWRID" in params, or the current agent's when params has none: types other
  // than "1000" whose offered time is not older than the stored one, each as a new
  // row or over the stored rows of that agent and type with the same digest or
  // time. Opens no transaction: the caller encloses it in one. Answers 0, or -1
  // with the reason in the list's error record; never raises.
  virtual int SaveRuleFiles(const std::string& params) = 0;

 protected:
  ~IRevenueInfos() = default;
};

// The company-selection event: called with the candidate companies when the bureau
// answers with several, it sets chosen to the one to register (none: no choice).
using TSelectCompanyEvent = std::function<void(ComPtr<IKjywrInfos> candidates, ComPtr<IKjywrInfo>& chosen)>;

// The parameters of one registration of a withholding agent: the mode, the entered
// taxpayer number and company name, the declaration password, the
// company-selection event, and one owned revenue list, which keeps the media file
// and the extra text for it. The manager's CreateRegInfo makes one.
struct IDKDJRegInfo : IInterface {
  static constexpr Guid kIID = "{0B034A75-814B-404A-A573-C72EE026C9F1}"_guid;
  using Parent = IInterface;

  // The registration mode as last set (kNetworkRegMode, kMediaRegMode, or any other value).
  virtual int GetRegMode() = 0;
  // The owned list's ExtText and RegFile.
  virtual std::string GetExtText() = 0;
  virtual std::string GetRegFile() = 0;
  // The owned revenue list: the same object for the information's whole life.
  virtual ComPtr<IRevenueInfos> GetRevenueInfoList() = 0;
  virtual std::string GetText1() = 0;
  // Stores value; the two modes also become the owned list's RegMode, others stay here only.
  virtual void SetRegMode(int value) = 0;
  virtual void SetExtText(const std::string& value) = 0;
  virtual void SetRegFile(const std::string& value) = 0;
  virtual void SetText1(const std::string& value) = 0;
  // RegMode kNetworkRegMode, the owned list cleared, Text1 empty; Flag, Text2 to Text5 and Data stay.
  virtual void Clear() = 0;
  virtual bool GetFlag() = 0;
  // The taxpayer identification number entered for the registration.
  virtual std::string GetText2() = 0;
  // The company name entered for the registration.
  virtual std::string GetText3() = 0;
  virtual std::string GetText4() = 0;
  // The company-selection event the registration hands on; empty when not set.
  virtual TSelectCompanyEvent GetData() = 0;
  virtual void SetFlag(bool value) = 0;
  virtual void SetText2(const std::string& value) = 0;
  virtual void SetText3(const std::string& value) = 0;
  virtual void SetText4(const std::string& value) = 0;
  virtual void SetData(TSelectCompanyEvent value) = 0;
  // The declaration password in clear text: a secret, never traced or logged.
  virtual std::string GetText5() = 0;
  virtual void SetText5(const std::string& value) = 0;

 protected:
  ~IDKDJRegInfo() = default;
};

// Two small holders the host creates through the withholding-agent manager
// (CreateSecurityInfo, CreateSwitchInfo): they hold values that the library stores
// and hands back without reading them. Nothing asks for them by QueryInterface;
// their identifiers only let them be implemented like every other interface.
struct ISecurityInfo : IInterface {
  static constexpr Guid kIID = "{0D1E17B3-567B-4EF1-90A6-A26A01E2FB54}"_guid;
  using Parent = IInterface;

  virtual std::string GetText2() = 0;
  virtual std::string GetText3() = 0;
  virtual std::string GetText1() = 0;
  // Two 8-byte values, opaque to the library.
  virtual uint64_t GetData1() = 0;
  virtual uint64_t GetData2() = 0;
  virtual void SetText1(const std::string& value) = 0;
  virtual void SetData1(uint64_t value) = 0;
  virtual void SetData2(uint64_t value) = 0;
  virtual void SetText2(const std::string& value) = 0;
  virtual void SetText3(const std::string& value) = 0;

 protected:
  ~ISecurityInfo() = default;
};

struct ISwitchInfo : IInterface {
  static constexpr Guid kIID = "{55DAC446-925D-43E0-A7E4-B503450F533F}"_guid;
  using Parent = IInterface;

  virtual std::string GetText1() = 0;
  virtual std::string GetText2() = 0;
  virtual std::string GetText3() = 0;
  virtual std::string GetText4() = 0;
  virtual void SetText1(const std::string& value) = 0;
  virtual void SetText2(const std::string& value) = 0;
  virtual void SetText3(const std::string& value) = 0;
  virtual void SetText4(const std::string& value) = 0;

 protected:
  ~ISwitchInfo() = default;
};

}  // namespace vv
