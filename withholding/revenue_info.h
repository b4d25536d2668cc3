// Rule files: the configuration tables the tax bureau issues as XML documents, one
// per rule type (LXID), each with an update time (GXSJ) and a digest (MD5BM).
//
// IRevenueInfo is one rule file, a business object whose six published properties
// are readable and writable as text by name; its XML text (XMLWJ) is GBK bytes kept
// exactly as they came and is reached only through GetXMLWJ and SetXMLWJ.
//
// IRevenueInfos is the keyed list of rule files that one registration carries
// between the bureau's answers, the host and table PZB, together with the
// registration mode, the media file, the list of obtained files and an error record
// of its own. Rows of PZB are written only by its SaveRuleFiles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frame/business_object.h"
#include "frame/com.h"
#include "frame/host/error_info_intf.h"
#include "frame/items.h"
#include "frame/host/revenue_info_intf.h"
#include "frame/prop_info.h"
#include "frame/text/dates.h"

namespace vv {

class TRevenueInfo final : public BusinessObjectImpl<IRevenueInfo> {
 public:
  std::string GetName() override { return FName; }
  std::string GetLXID() override { return FLXID; }
  TDateTime GetGXSJ() override { return FGXSJ; }
  int32_t GetSYLX() override { return FSYLX; }
  std::string GetMD5BM() override { return FMD5BM; }
  const char* GetXMLWJ() override { return FXMLWJ.c_str(); }
  TDateTime GetNewGXSJ() override { return FNewGXSJ; }
  void SetName(const std::string& value) override { FName = value; }
  void SetLXID(const std::string& value) override { FLXID = value; }
  void SetGXSJ(TDateTime value) override { FGXSJ = value; }
  void SetSYLX(int32_t value) override { FSYLX = value; }
  void SetMD5BM(const std::string& value) override { FMD5BM = value; }
  void SetXMLWJ(const char* value) override { FXMLWJ = value ? value : ""; }
  void SetNewGXSJ(TDateTime value) override { FNewGXSJ = value; }
  void Clear() override;

 private:
  std::string FName;
  TDateTime FGXSJ = 0;
  TDateTime FNewGXSJ = 0;
  std::string FLXID;
  int32_t FSYLX = 0;
  std::string FXMLWJ;  // GBK bytes, never transcoded
  std::string FMD5BM;

 public:
  static constexpr auto kPublished = Publish<TBusinessObject>(
      "TRevenueInfo", Field<&TRevenueInfo::FName>("Name"), Field<&TRevenueInfo::FLXID>("LXID"),
      Field<&TRevenueInfo::FGXSJ>("GXSJ", kDateTimeType), Field<&TRevenueInfo::FSYLX>("SYLX"),
      Field<&TRevenueInfo::FMD5BM>("MD5BM"), Field<&TRevenueInfo::FNewGXSJ>("NewGXSJ", kDateTimeType));
  PublishedClass ClassInfo() const noexcept override { return kPublished; }
};

// The failures of SaveRuleFiles that are not the database's own, each stored with
// code 1000001 after "[TRevenueInfos.SaveRuleFiles]".
// The rule type of the enterprise information: its update time goes with the 6002
// request, and SaveRuleFiles never writes it into PZB.
inline constexpr const char* kEnterpriseRuleType = "1000";

inline constexpr const char* kBadAgentIdMessage = "扣缴义务人ID[%s]不是有效的整数，无法保存规则文件。";
inline constexpr const char* kNoCurrentAgentMessage = "没有当前扣缴义务人，无法保存规则文件。";

// The name index: upper-cased names to item indexes, its buckets growing with
// the list.
class RevenueNameIndex {
 public:
  void Clear();
  // Enters key with index; a key already present takes the new index.
  void Put(const std::string& key, int index);
  // The index stored for key, or -1.
  int Find(const std::string& key) const;
  // Drops key when it stands for index.
  void Erase(const std::string& key, int index);
  // Makes room for an item at index: the entries of index and after move up one.
  void OpenAt(int index);
  // Item index is gone: its entries go, those after it move down one.
  void CloseAt(int index);
  void Reserve(size_t count) { entries_.reserve(count); }

 private:
  std::unordered_map<std::string, int> entries_;
};

// The list's key of a name: its GBK bytes with the letters upper-cased.
std::string RevenueNameKey(const std::string& name);

class TRevenueInfos final : public Implements<RefCountedObject, IRevenueInfos> {
 public:
  // Asks the host for the list's error record (NewErrorInfo raises without a host).
  TRevenueInfos();

  ComPtr<IErrorInfo> GetErrorInfo() override { return FErrorInfo; }
  int GetRegMode() override { return FRegMode; }
  std::string GetRegFile() override { return FRegFile; }
  std::string GetExtText() override { return FExtText; }
  int GetCount() override { return static_cast<int>(FItems.size()); }
  const char* GetFileList() override { return FFileListText.c_str(); }
  ComPtr<IRevenueInfo> GetItem(int index) override;
  ComPtr<IRevenueInfo> FindByName(const std::string& name) override;
  ComPtr<IRevenueInfo> FindByLXID(const std::string& lxid) override;
  ItemsNotifyEvent GetOnNotify() override { return FOnNotify; }
  void SetRegMode(int value) override { FRegMode = value; }
  void SetRegFile(const std::string& value) override { FRegFile = value; }
  void SetExtText(const std::string& value) override { FExtText = value; }
  void SetFileList(const char* value) override;
  void PutItem(int index, IRevenueInfo* item) override;
  void PutByName(const std::string& name, IRevenueInfo* item) override;
  void PutByLXID(const std::string& lxid, IRevenueInfo* item) override;
  void SetOnNotify(ItemsNotifyEvent handler) override { FOnNotify = std::move(handler); }
  ComPtr<IRevenueInfo> Add(const std::string& name) override;
  void Clear() override;
  void Delete(int index) override;
  ComPtr<IRevenueInfo> Insert(int index, const std::string& name) override;
  int IndexOf(const std::string& name) override;
  int IndexOfLXID(const std::string& lxid) override;
  int SaveRuleFiles(const std::string& params) override;

 private:
  // Releases the items without telling the handler: whoever set it may be gone.
  ~TRevenueInfos() override = default;

  void CheckIndex(int index) const;
  // Rebuilds the name index from the items when it is stale.
  void Rehash();
  // Asks the name index and checks that the item found still carries key.
  int Lookup(const std::string& key);
  void Notify(IInterface* item, ItemNotification kind);
  void RemoveAt(size_t index);
  static ComPtr<IRevenueInfo> NewItem(const std::string& name);

  ComPtr<IErrorInfo> FErrorInfo;
  std::vector<std::string> FFileList;
  std::string FFileListText;  // FFileList joined, what GetFileList hands out
  std::vector<ComPtr<IRevenueInfo>> FItems;
  ItemsNotifyEvent FOnNotify;
  RevenueNameIndex FNameIndex;
  // Add, Insert, Delete and Clear keep the index up to date; Put* only mark it
  // stale, and it is rebuilt when next asked.
  bool FChanged = false;
  int FRegMode = kNetworkRegMode;
  std::string FRegFile;
  std::string FExtText;
};

}  // namespace vv
