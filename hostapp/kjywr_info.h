// The host's company record, its lists and the company-information manager that
// holds the local companies. The companies are stored in the home's company tables
// (KJYWRXXB and KJYWRXXBMFB), column by column as the frame's field table gives
// them, so that a company the host stores is the one the library's company store
// loads and the other way round. The record publishes every stored field by
// property name, and the further state of a company that no column holds, which
// lives in memory only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/business_object.h"
#include "frame/com.h"
#include "frame/host/db_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/items.h"
#include "frame/prop_info.h"
#include "hostapp/stand_in.h"

namespace vvhost {

class TKjywrInfo;
class TKjywrInfos;
struct CompanyStatement;
struct CompanyRowPlan;

// Where records are stored: the company tables of the database the library works
// on (the same connection, so that a record saved inside the library's
// transaction stands or falls with it), and the manager's list of the local
// companies read from them. A record keeps only a weak link to the store, so that
// records outliving the manager hold nothing up.
class CompanyStore {
 public:
  // The database; none while the host has no home open.
  std::function<ComPtr<vv::IDBMechanism>()> database;
  // The local companies as last read, changed in place as records are saved.
  ComPtr<TKjywrInfos> all;
  int loadResult = 0;       // non-zero: LoadByKJYWRID answers it, touching nothing
  int saveResult = 0;       // non-zero: SaveWithParams answers it, touching nothing
  int plainSaveResult = 0;  // non-zero: Save answers it, touching nothing
  // The records' calls: "Save(KJYWRID, KJYWRBM)", "SaveWithParams(KJYWRID,
  // KJYWRBM, params)", "LoadByKJYWRID(KJYWRID)".
  CallLog calls;

  // Brings all in line with the tables: a stored registration's record takes the
  // stored columns (the same object stays in the list, found by id in a map), a
  // new one is appended, a record whose registration is no longer stored leaves
  // the list. False with the reason in error when the tables cannot be read; all
  // is then as it was.
  bool Sync(std::string& error);
  // Reads all the first time the whole list is needed, and again once it went
  // stale: then as Sync does. A first read keeps the records handed out before
  // (their state in memory stands) unless they went stale too.
  bool EnsureLoaded(std::string& error);
  // Marks all, and the records it holds, to be read again at the next use: a list
  // read or changed inside a transaction once it ended, a list reloaded before
  // its first read.
  void MarkStale();
  // Whether all holds every stored registration as last read.
  bool Loaded() const { return loaded_; }
  // The stored registrations whose agent code or taxpayer number is taxNo, in id
  // order, as the records of all (a record all lacks is appended to it). False
  // with the reason in error when the tables cannot be read.
  bool ReadTaxNo(const std::string& taxNo, std::vector<ComPtr<vv::IKjywrInfo>>& found, std::string& error);
  // The stored registration of the smallest id as the record of all (none when
  // no company is stored). False with the reason in error.
  bool ReadFirst(ComPtr<vv::IKjywrInfo>& first, std::string& error);
  // Makes info hold the stored columns of its KJYWRID. 1 when no registration has
  // that id; -1 with the reason in error when the tables cannot be read; 0 done.
  int Read(TKjywrInfo& info, std::string& error);
  // Stores info's columns in both tables in one transaction of its own (a nested
  // one inside the caller's): its registration row by KJYWRID, its company row by
  // KJYWRBM. A registration whose code changed takes its company row along when
  // the new code has none yet, with every registration of the old code. False with
  // the reason in error; the tables are then as they were.
  bool Write(TKjywrInfo& info, std::string& error);
  // The record of info's KJYWRID in all takes info's properties, or a copy of info
  // is appended. Inside the caller's transaction all goes stale, so that a
  // rolled-back save does not stand in the list once it is read again.
  void Remember(TKjywrInfo& info);
  // The largest KJYWRID stored, 0 when there is none, -1 when it cannot be read.
  int MaxId(std::string& error);

  // The store itself, as the records it makes and the transaction-end action hold it.
  std::weak_ptr<CompanyStore> self;

 private:
  // The database, or none with the reason in error.
  ComPtr<vv::IDBMechanism> Db(std::string& error);
  // The rows s selects, each into a new record of this store, read whole.
  bool ReadRows(const CompanyStatement& s, std::vector<ComPtr<TKjywrInfo>>& rows, std::string& error);
  // The record of all with row's id, which takes row's stored columns; row itself
  // (appended to all) when all has none.
  TKjywrInfo* Known(const ComPtr<TKjywrInfo>& row);
  // Marks all stale once the open transaction of db ends, if one is open.
  void StaleAtTransactionEnd(vv::IDBMechanism& db);

  // The read itself; refreshKnown: the records already in all take the stored columns.
  bool Load(bool refreshKnown, std::string& error);

  bool loaded_ = false;
  bool refreshKnown_ = false;  // the records in all may hold what the tables no longer do
  bool staleAtTransactionEnd_ = false;
  std::shared_ptr<CompanyRowPlan> plan_;  // of the last read
};

// A company's record. Its texts live in one block (texts_), one after another in
// the order of their slots, each ending where ends_ says; the numbers, flags and
// times are plain members. The text slots follow the company tables' field table,
// so that a read filling the record column by column only appends to the block.
class TKjywrInfo final : public vv::BusinessObjectImpl<vv::IKjywrInfo> {
 public:
  int GetKJYWRID() override { return FKJYWRID; }
  void SetKJYWRID(int id) override { FKJYWRID = id; }
  std::string GetKJYWRBM() override { return Text<kKJYWRBM>(); }
  void SetKJYWRBM(const std::string& code) override { PutText(kKJYWRBM, code); }
  std::string GetKJYWRMC() override { return Text<kKJYWRMC>(); }
  void SetKJYWRMC(const std::string& name) override { PutText(kKJYWRMC, name); }
  std::string GetSWDJZH() override { return Text<kSWDJZH>(); }
  void SetSWDJZH(const std::string& number) override { PutText(kSWDJZH, number); }
  std::string GetDJXH() override { return Text<kDJXH>(); }
  void SetDJXH(const std::string& serial) override { PutText(kDJXH, serial); }

  bool IsValid() override { return FYXBZ == 1; }
  void SetValid(bool valid) override { FYXBZ = valid ? 1 : 0; }
  bool GetOnlineFlag() override { return FOnlineFlag; }
  void SetOnlineFlag(bool online) override { FOnlineFlag = online; }
  std::string GetDJXHFlag() override { return Text<kDJXHFlag>(); }
  void SetDJXHFlag(const std::string& flag) override { PutText(kDJXHFlag, flag); }
  std::string GetBTFDWList() override { return Text<kBTFDWList>(); }
  void SetBTFDWList(const std::string& list) override { PutText(kBTFDWList, list); }
  int GetDownloadFlag() override { return FDownloadFlag; }
  void SetDownloadFlag(int flag) override { FDownloadFlag = flag; }
  std::string GetRegionCode() override { return Text<kRegionCode>(); }
  void SetRegionCode(const std::string& code) override { PutText(kRegionCode, code); }
  std::string GetNSRZT_MC() override { return Text<kNSRZT_MC>(); }
  void SetNSRZT_MC(const std::string& name) override { PutText(kNSRZT_MC, name); }
  vv::TDateTime GetHDXXTime() override { return FHDXXTime; }
  void SetHDXXTime(vv::TDateTime time) override { FHDXXTime = time; }
  bool IsBranch() override { return !TextView(kBMBH).empty(); }
  std::string GetBranchName() override { return Text<kBMMC>(); }
  std::string GetBranchCode() override { return Text<kBMBH>(); }
  std::string GetLocationCode() override { return Text<kLocationCode>(); }
  std::string GetRegionSourceCode() override { return Text<kRegionSourceCode>(); }
  void SetLocationCode(const std::string& code) { PutText(kLocationCode, code); }
  void SetRegionSourceCode(const std::string& code) { PutText(kRegionSourceCode, code); }
  bool GetAgentMenuOption() override { return FAgentMenuOption; }
  void SetAgentMenuOption(bool on) { FAgentMenuOption = on; }
  int GetAgentOption() override { return FAgentOption; }
  // The host's side: the agent's option as the platform would set it.
  void SetAgentOption(int option) { FAgentOption = option; }

  ComPtr<vv::IErrorInfo> GetErrorInfo() override;
  // Takes the stored columns of this KJYWRID, and the further state of the local
  // company of that id (none: the further state of an empty record).
  int LoadByKJYWRID() override;
  // Stores this record in the company tables and the local companies.
  int SaveWithParams(const std::string& params) override;
  // SaveWithParams with no parameters, failing with the store's plainSaveResult.
  int Save(int flag) override;
  // Every published field to its empty value and KJYWRID -1; the further state too.
  void ResetRecord() override;
  bool GetNetUpdateFlag() override { return FNetUpdateFlag; }
  void SetNetUpdateFlag(bool on) { FNetUpdateFlag = on; }
  void SetStore(std::weak_ptr<CompanyStore> store) { store_ = std::move(store); }

 private:
  // The text slots: the stored texts in the order of the company tables' field
  // table (GXSJ, which no column fills, where it is published), then the further
  // state's texts.
  enum Slot : uint8_t {
    kKJYWRBM, kKJYWRMC, kDZBSZH, kSWDJZH, kZGSWJG, kZGSWJGMC, kDJXH, kXJHZBZ, kLXDZ, kLXDH, kYZBM, kDZXX,
    kCWFZR, kFRDB, kHYDM, kHYMC, kJJLX, kJJLXMC, kBSRXM, kSFTDHY, kXSJGDM, kDWLSGX_DM, kZGSWSKFJ_DM,
    kSSGLY_DM, kLXR, kQQHM, kDLFWDQSJ, kKJYWRBM_OLD, kSWGLM, kZGSWSKFJ_MC, kKZZTDJLX_DM, kKZZTDJLX_MC,
    kDJRQ, kJDXZDM, kYHM, kZCLY, kGXSJ, kREGISTETIME, kBMBH, kBMMC, kBZ,
    kDJXHFlag, kBTFDWList, kRegionCode, kNSRZT_MC, kLocationCode, kRegionSourceCode,
    kTexts
  };
  // The property name of each slot.
  static constexpr const char* kTextNames[kTexts] = {
      "KJYWRBM", "KJYWRMC", "DZBSZH", "SWDJZH", "ZGSWJG", "ZGSWJGMC", "DJXH", "XJHZBZ", "LXDZ", "LXDH",
      "YZBM", "DZXX", "CWFZR", "FRDB", "HYDM", "HYMC", "JJLX", "JJLXMC", "BSRXM", "SFTDHY", "XSJGDM",
      "DWLSGX_DM", "ZGSWSKFJ_DM", "SSGLY_DM", "LXR", "QQHM", "DLFWDQSJ", "KJYWRBM_OLD", "SWGLM",
      "ZGSWSKFJ_MC", "KZZTDJLX_DM", "KZZTDJLX_MC", "DJRQ", "JDXZDM", "YHM", "ZCLY", "GXSJ", "REGISTETIME",
      "BMBH", "BMMC", "BZ", "DJXHFlag", "BTFDWList", "RegionCode", "NSRZT_MC", "LocationCode",
      "RegionSourceCode"};
  // Whether every text the field table fills comes in a later slot than the one before it.
  static consteval bool TextsFollowFieldTable();

  // Where the text of a slot ends in the block.
  size_t EndOf(int slot) const noexcept { return slot < filled_ ? ends_[slot] : texts_.size(); }
  // The text of a slot, valid until the next write of any text.
  std::string_view TextView(Slot slot) const noexcept {
    const size_t begin = slot == 0 ? 0 : EndOf(slot - 1);
    return {texts_.data() + begin, EndOf(slot) - begin};
  }
  // Replaces the text of a slot, moving the later ones. Raises std::length_error
  // when the texts together would no longer fit the ends.
  void PutText(Slot slot, std::string_view text);
  template <Slot S>
  std::string Text() const {
    return std::string(TextView(S));
  }
  template <Slot S>
  void SetText(std::string_view text) {
    PutText(S, text);
  }
  // The published property of a text slot.
  template <Slot S>
  static constexpr vv::PropInfo kText = vv::Property<&TKjywrInfo::Text<S>, &TKjywrInfo::SetText<S>>(kTextNames[S]);

  std::string texts_;
  // The end of each slot below filled_; the slots from filled_ on are empty, at
  // the block's end, so that writing a later slot than any before only appends.
  uint32_t ends_[kTexts] = {};
  uint8_t filled_ = 0;

  // The stored numbers, in the order of the company tables' field table; then the
  // further state.
  int32_t FKJYWRID = -1;
  int32_t FSBMS = 0;
  int32_t FYXBZ = 0;
  int32_t FNJBABZ = 0, FNJLQBABZ = 0, FGXBZ = 0;
  int32_t FSFZDGS = 0, FDJXHGHBZ = 0, FFBMSBBABZ = 0;
  int32_t FSFTFDW = 0;
  int32_t FSFSS = 0;
  int32_t FFBMSBSFQY = 0;
  int32_t FEnterMark = 0, FReRegMark = 0;
  double FGSGBZE = 0;

  double FHDXXTime = 0;
  int32_t FDownloadFlag = 0;
  int FAgentOption = 0;
  bool FOnlineFlag = false;
  bool FAgentMenuOption = false;
  bool FNetUpdateFlag = false;
  // The save itself, shared by Save and SaveWithParams.
  int Store(const std::shared_ptr<CompanyStore>& store);

  ComPtr<vv::IErrorInfo> errorInfo_;
  std::weak_ptr<CompanyStore> store_;

 public:
  static constexpr auto kPublished = vv::Publish<vv::TBusinessObject>(
      "TKjywrInfo",
      vv::Field<&TKjywrInfo::FKJYWRID>("KJYWRID"), kText<kKJYWRBM>,
      vv::Field<&TKjywrInfo::FSBMS>("SBMS"), vv::Field<&TKjywrInfo::FYXBZ>("YXBZ"),
      kText<kKJYWRMC>, kText<kDZBSZH>, kText<kSWDJZH>, kText<kZGSWJG>, kText<kZGSWJGMC>, kText<kDJXH>,
      kText<kXJHZBZ>, kText<kLXDZ>, kText<kLXDH>, kText<kYZBM>, kText<kDZXX>, kText<kCWFZR>, kText<kFRDB>,
      kText<kHYDM>, kText<kHYMC>, kText<kJJLX>, kText<kJJLXMC>,
      vv::Field<&TKjywrInfo::FGSGBZE>("GSGBZE", vv::kCurrencyType),
      kText<kBSRXM>, kText<kSFTDHY>, kText<kXSJGDM>, kText<kDWLSGX_DM>, kText<kZGSWSKFJ_DM>, kText<kSSGLY_DM>,
      vv::Field<&TKjywrInfo::FNJBABZ>("NJBABZ"), vv::Field<&TKjywrInfo::FNJLQBABZ>("NJLQBABZ"),
      vv::Field<&TKjywrInfo::FGXBZ>("GXBZ"), kText<kLXR>, kText<kQQHM>, kText<kDLFWDQSJ>,
      vv::Field<&TKjywrInfo::FSFZDGS>("SFZDGS"), vv::Field<&TKjywrInfo::FDJXHGHBZ>("DJXHGHBZ"),
      vv::Field<&TKjywrInfo::FFBMSBBABZ>("FBMSBBABZ"), kText<kKJYWRBM_OLD>, kText<kSWGLM>,
      vv::Field<&TKjywrInfo::FSFTFDW>("SFTFDW"), kText<kZGSWSKFJ_MC>, kText<kKZZTDJLX_DM>,
      kText<kKZZTDJLX_MC>, kText<kDJRQ>, kText<kJDXZDM>, kText<kYHM>, kText<kZCLY>, kText<kGXSJ>,
      vv::Field<&TKjywrInfo::FSFSS>("SFSS"), kText<kREGISTETIME>,
      vv::Field<&TKjywrInfo::FFBMSBSFQY>("FBMSBSFQY"), kText<kBMBH>, kText<kBMMC>, kText<kBZ>,
      vv::Field<&TKjywrInfo::FOnlineFlag>("OnlineFlag"), kText<kDJXHFlag>, kText<kBTFDWList>,
      vv::Field<&TKjywrInfo::FDownloadFlag>("DownloadFlag"), kText<kRegionCode>, kText<kNSRZT_MC>,
      vv::Field<&TKjywrInfo::FHDXXTime>("HDXXTime", vv::kDateTimeType),
      vv::Field<&TKjywrInfo::FEnterMark>("EnterMark"), vv::Field<&TKjywrInfo::FReRegMark>("ReRegMark"));
  vv::PublishedClass ClassInfo() const noexcept override { return kPublished; }
};

class TKjywrInfos final : public vv::TItemsImpl<vv::IKjywrInfos> {
 public:
  ComPtr<vv::IKjywrInfo> Get(int index) override { return ItemAs<vv::IKjywrInfo>(index); }
  int IndexOfID(int id) override;
  int IndexOfCode(const std::string& code) override;
  int IndexOf(vv::IKjywrInfo* info) override;
  // Matches KJYWRBM first, then SWDJZH.
  ComPtr<vv::IKjywrInfo> GetByKey(const std::string& taxNo) override;

 private:
  template <class Pred>
  int FindIndex(Pred pred);
};

// The company-information manager over the home's company tables. The local
// companies are read at the first use of the whole list (GetAll, the empty
// number of FindByTaxNo) and again whenever it went stale; Reload reads a
// list in use again at once, and one not read yet stays so until its first use.
// FindByTaxNo of a number reads that number's registrations only. Every call is
// recorded, and a test may set the failure a call answers.
class KjywrInfoManager final : public StandIn<vv::IKjywrInfoManager> {
 public:
  KjywrInfoManager();

  ComPtr<vv::IKjywrInfos> GetAll() override;
  int Reload() override;
  ComPtr<vv::IKjywrInfo> NewKjywrInfo() override;
  ComPtr<vv::IKjywrInfos> NewKjywrInfos() override;
  int SaveAll() override;
  // Answers findResult without touching list when it is not 0.
  int FindByTaxNo(ComPtr<vv::IKjywrInfos>& list, const std::string& taxNo, int flag) override;
  int GetMaxKJYWRID() override;
  int CheckEnterCompany(std::string& reason) override;

  // --- the host's side -------------------------------------------------------
  // Where the tables are: the database source answers (GlobalAccess::db).
  void UseDatabase(std::function<ComPtr<vv::IDBMechanism>()> source) { store->database = std::move(source); }
  // A local company with that id, code (also its taxpayer number) and name, valid
  // (registered) unless said otherwise, stored in the tables and appended to the
  // local companies. Raises std::runtime_error with the reason when it cannot be stored.
  ComPtr<vv::IKjywrInfo> AddCompany(int id, const std::string& code, const std::string& name, bool valid = true);
  // The stored registration of the smallest id (none when the home has no company),
  // as the record of the local companies, without reading them all. 0, or -1 with
  // the reason in LastError.
  int FirstCompany(ComPtr<vv::IKjywrInfo>& first);
  // The reason of the last failed Reload, FindByTaxNo, SaveAll, GetMaxKJYWRID or FirstCompany.
  const std::string& LastError() const { return lastError_; }

  ComPtr<TKjywrInfos> all;
  // The same list as all, as the records made here reach it.
  std::shared_ptr<CompanyStore> store = std::make_shared<CompanyStore>();
  int reloadResult = 0;
  int saveAllResult = 0;
  int findResult = 0;
  int checkEnterResult = 0;
  std::string checkEnterReason;

 private:
  std::string lastError_;
};

}  // namespace vvhost
