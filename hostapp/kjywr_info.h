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

class TKjywrInfo final : public vv::BusinessObjectImpl<vv::IKjywrInfo> {
 public:
  int GetKJYWRID() override { return FKJYWRID; }
  void SetKJYWRID(int id) override { FKJYWRID = id; }
  std::string GetKJYWRBM() override { return FKJYWRBM; }
  void SetKJYWRBM(const std::string& code) override { FKJYWRBM = code; }
  std::string GetKJYWRMC() override { return FKJYWRMC; }
  void SetKJYWRMC(const std::string& name) override { FKJYWRMC = name; }
  std::string GetSWDJZH() override { return FSWDJZH; }
  void SetSWDJZH(const std::string& number) override { FSWDJZH = number; }
  std::string GetDJXH() override { return FDJXH; }
  void SetDJXH(const std::string& serial) override { FDJXH = serial; }

  bool IsValid() override { return FYXBZ == 1; }
  void SetValid(bool valid) override { FYXBZ = valid ? 1 : 0; }
  bool GetOnlineFlag() override { return FOnlineFlag; }
  void SetOnlineFlag(bool online) override { FOnlineFlag = online; }
  std::string GetDJXHFlag() override { return FDJXHFlag; }
  void SetDJXHFlag(const std::string& flag) override { FDJXHFlag = flag; }
  std::string GetBTFDWList() override { return FBTFDWList; }
  void SetBTFDWList(const std::string& list) override { FBTFDWList = list; }
  int GetDownloadFlag() override { return FDownloadFlag; }
  void SetDownloadFlag(int flag) override { FDownloadFlag = flag; }
  std::string GetRegionCode() override { return FRegionCode; }
  void SetRegionCode(const std::string& code) override { FRegionCode = code; }
  std::string GetNSRZT_MC() override { return FNSRZT_MC; }
  void SetNSRZT_MC(const std::string& name) override { FNSRZT_MC = name; }
  vv::TDateTime GetHDXXTime() override { return FHDXXTime; }
  void SetHDXXTime(vv::TDateTime time) override { FHDXXTime = time; }
  bool IsBranch() override { return !FBMBH.empty(); }
  std::string GetBranchName() override { return FBMMC; }
  std::string GetBranchCode() override { return FBMBH; }
  std::string GetLocationCode() override { return FLocationCode; }
  std::string GetRegionSourceCode() override { return FRegionSourceCode; }
  void SetLocationCode(const std::string& code) { FLocationCode = code; }
  void SetRegionSourceCode(const std::string& code) { FRegionSourceCode = code; }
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
  // The stored fields, in the order of the company tables' field table; then the
  // further state.
  int32_t FKJYWRID = -1;
  std::string FKJYWRBM;
  int32_t FSBMS = 0;
  int32_t FYXBZ = 0;
  std::string FKJYWRMC, FDZBSZH, FSWDJZH, FZGSWJG, FZGSWJGMC, FDJXH, FXJHZBZ, FLXDZ, FLXDH, FYZBM,
      FDZXX, FCWFZR, FFRDB, FHYDM, FHYMC, FJJLX, FJJLXMC;
  double FGSGBZE = 0;
  std::string FBSRXM, FSFTDHY, FXSJGDM, FDWLSGX_DM, FZGSWSKFJ_DM, FSSGLY_DM;
  int32_t FNJBABZ = 0, FNJLQBABZ = 0, FGXBZ = 0;
  std::string FLXR, FQQHM, FDLFWDQSJ;
  int32_t FSFZDGS = 0, FDJXHGHBZ = 0, FFBMSBBABZ = 0;
  std::string FKJYWRBM_OLD, FSWGLM;
  int32_t FSFTFDW = 0;
  std::string FZGSWSKFJ_MC, FKZZTDJLX_DM, FKZZTDJLX_MC, FDJRQ, FJDXZDM, FYHM, FZCLY, FGXSJ;
  int32_t FSFSS = 0;
  std::string FREGISTETIME;
  int32_t FFBMSBSFQY = 0;
  std::string FBMBH, FBMMC, FBZ;
  int32_t FEnterMark = 0, FReRegMark = 0;

  bool FOnlineFlag = false;
  std::string FDJXHFlag, FBTFDWList;
  int32_t FDownloadFlag = 0;
  std::string FRegionCode, FNSRZT_MC;
  double FHDXXTime = 0;
  std::string FLocationCode, FRegionSourceCode;
  bool FAgentMenuOption = false;
  int FAgentOption = 0;
  // The save itself, shared by Save and SaveWithParams.
  int Store(const std::shared_ptr<CompanyStore>& store);

  bool FNetUpdateFlag = false;
  ComPtr<vv::IErrorInfo> errorInfo_;
  std::weak_ptr<CompanyStore> store_;

 public:
  static constexpr auto kPublished = vv::Publish<vv::TBusinessObject>(
      "TKjywrInfo",
      vv::Field<&TKjywrInfo::FKJYWRID>("KJYWRID"), vv::Field<&TKjywrInfo::FKJYWRBM>("KJYWRBM"),
      vv::Field<&TKjywrInfo::FSBMS>("SBMS"), vv::Field<&TKjywrInfo::FYXBZ>("YXBZ"),
      vv::Field<&TKjywrInfo::FKJYWRMC>("KJYWRMC"), vv::Field<&TKjywrInfo::FDZBSZH>("DZBSZH"),
      vv::Field<&TKjywrInfo::FSWDJZH>("SWDJZH"), vv::Field<&TKjywrInfo::FZGSWJG>("ZGSWJG"),
      vv::Field<&TKjywrInfo::FZGSWJGMC>("ZGSWJGMC"), vv::Field<&TKjywrInfo::FDJXH>("DJXH"),
      vv::Field<&TKjywrInfo::FXJHZBZ>("XJHZBZ"), vv::Field<&TKjywrInfo::FLXDZ>("LXDZ"),
      vv::Field<&TKjywrInfo::FLXDH>("LXDH"), vv::Field<&TKjywrInfo::FYZBM>("YZBM"),
      vv::Field<&TKjywrInfo::FDZXX>("DZXX"), vv::Field<&TKjywrInfo::FCWFZR>("CWFZR"),
      vv::Field<&TKjywrInfo::FFRDB>("FRDB"), vv::Field<&TKjywrInfo::FHYDM>("HYDM"),
      vv::Field<&TKjywrInfo::FHYMC>("HYMC"), vv::Field<&TKjywrInfo::FJJLX>("JJLX"),
      vv::Field<&TKjywrInfo::FJJLXMC>("JJLXMC"),
      vv::Field<&TKjywrInfo::FGSGBZE>("GSGBZE", vv::kCurrencyType),
      vv::Field<&TKjywrInfo::FBSRXM>("BSRXM"), vv::Field<&TKjywrInfo::FSFTDHY>("SFTDHY"),
      vv::Field<&TKjywrInfo::FXSJGDM>("XSJGDM"), vv::Field<&TKjywrInfo::FDWLSGX_DM>("DWLSGX_DM"),
      vv::Field<&TKjywrInfo::FZGSWSKFJ_DM>("ZGSWSKFJ_DM"), vv::Field<&TKjywrInfo::FSSGLY_DM>("SSGLY_DM"),
      vv::Field<&TKjywrInfo::FNJBABZ>("NJBABZ"), vv::Field<&TKjywrInfo::FNJLQBABZ>("NJLQBABZ"),
      vv::Field<&TKjywrInfo::FGXBZ>("GXBZ"), vv::Field<&TKjywrInfo::FLXR>("LXR"),
      vv::Field<&TKjywrInfo::FQQHM>("QQHM"), vv::Field<&TKjywrInfo::FDLFWDQSJ>("DLFWDQSJ"),
      vv::Field<&TKjywrInfo::FSFZDGS>("SFZDGS"), vv::Field<&TKjywrInfo::FDJXHGHBZ>("DJXHGHBZ"),
      vv::Field<&TKjywrInfo::FFBMSBBABZ>("FBMSBBABZ"), vv::Field<&TKjywrInfo::FKJYWRBM_OLD>("KJYWRBM_OLD"),
      vv::Field<&TKjywrInfo::FSWGLM>("SWGLM"), vv::Field<&TKjywrInfo::FSFTFDW>("SFTFDW"),
      vv::Field<&TKjywrInfo::FZGSWSKFJ_MC>("ZGSWSKFJ_MC"), vv::Field<&TKjywrInfo::FKZZTDJLX_DM>("KZZTDJLX_DM"),
      vv::Field<&TKjywrInfo::FKZZTDJLX_MC>("KZZTDJLX_MC"), vv::Field<&TKjywrInfo::FDJRQ>("DJRQ"),
      vv::Field<&TKjywrInfo::FJDXZDM>("JDXZDM"), vv::Field<&TKjywrInfo::FYHM>("YHM"),
      vv::Field<&TKjywrInfo::FZCLY>("ZCLY"), vv::Field<&TKjywrInfo::FGXSJ>("GXSJ"),
      vv::Field<&TKjywrInfo::FSFSS>("SFSS"), vv::Field<&TKjywrInfo::FREGISTETIME>("REGISTETIME"),
      vv::Field<&TKjywrInfo::FFBMSBSFQY>("FBMSBSFQY"), vv::Field<&TKjywrInfo::FBMBH>("BMBH"),
      vv::Field<&TKjywrInfo::FBMMC>("BMMC"), vv::Field<&TKjywrInfo::FBZ>("BZ"),
      vv::Field<&TKjywrInfo::FOnlineFlag>("OnlineFlag"), vv::Field<&TKjywrInfo::FDJXHFlag>("DJXHFlag"),
      vv::Field<&TKjywrInfo::FBTFDWList>("BTFDWList"), vv::Field<&TKjywrInfo::FDownloadFlag>("DownloadFlag"),
      vv::Field<&TKjywrInfo::FRegionCode>("RegionCode"), vv::Field<&TKjywrInfo::FNSRZT_MC>("NSRZT_MC"),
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
