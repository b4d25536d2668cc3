// The host's company record (IKjywrInfo), its lists (IKjywrInfos) and the
// company-information manager that holds the local companies (IKjywrInfoManager).
//
// A company record is a business object: the library reads and writes its stored
// fields by property name as text (KJYWRID, KJYWRBM, KJYWRMC, SWDJZH, DJXH and the
// rest of the company tables' columns). The operations below are the record's
// further state, which is not stored in those columns.
#pragma once

#include <string>

#include "frame/business_object.h"
#include "frame/com.h"
#include "frame/host/error_info_intf.h"
#include "frame/items.h"
#include "frame/text/dates.h"

namespace vv {

struct IKjywrInfo : IBusinessObject {
  static constexpr Guid kIID = "{741AD10A-81E1-4DFF-9C7B-ADEE4C3E02BF}"_guid;
  using Parent = IBusinessObject;

  // Local id of one registration; -1 while none is assigned.
  virtual int GetKJYWRID() = 0;
  virtual void SetKJYWRID(int id) = 0;
  // Agent code, normally the taxpayer number: the join key of the company tables.
  virtual std::string GetKJYWRBM() = 0;
  virtual void SetKJYWRBM(const std::string& code) = 0;
  virtual std::string GetKJYWRMC() = 0;
  virtual void SetKJYWRMC(const std::string& name) = 0;
  // Tax registration number (stored in the column NSRSBH).
  virtual std::string GetSWDJZH() = 0;
  virtual void SetSWDJZH(const std::string& number) = 0;
  // Registration serial at the tax bureau; empty while the company has none.
  virtual std::string GetDJXH() = 0;
  virtual void SetDJXH(const std::string& serial) = 0;

  // True while the company is registered and not unregistered (its YXBZ is 1).
  virtual bool IsValid() = 0;
  virtual void SetValid(bool valid) = 0;
  // True when the company was registered over the network.
  virtual bool GetOnlineFlag() = 0;
  virtual void SetOnlineFlag(bool online) = 0;
  // "Y" when the company has a DJXH, "N" when the download found none, else empty.
  virtual std::string GetDJXHFlag() = 0;
  virtual void SetDJXHFlag(const std::string& flag) = 0;
  // Comma list of the DJXHs of the units for which this company pays as unified payer.
  virtual std::string GetBTFDWList() = 0;
  virtual void SetBTFDWList(const std::string& list) = 0;
  // 1 on a record built from a download answer, else 0.
  virtual int GetDownloadFlag() = 0;
  virtual void SetDownloadFlag(int flag) = 0;
  virtual std::string GetRegionCode() = 0;
  virtual void SetRegionCode(const std::string& code) = 0;
  // The bureau's name of the taxpayer state.
  virtual std::string GetNSRZT_MC() = 0;
  virtual void SetNSRZT_MC(const std::string& name) = 0;
  // Date and time of the last approved-information update; 0 before the first.
  virtual TDateTime GetHDXXTime() = 0;
  virtual void SetHDXXTime(TDateTime time) = 0;
  // True for a registration of a branch (it has a branch code, BMBH).
  virtual bool IsBranch() = 0;
  // The branch's name (BMMC) and code (BMBH); empty for the company itself.
  virtual std::string GetBranchName() = 0;
  virtual std::string GetBranchCode() = 0;
  // The agent's location code; empty when the record has none.
  virtual std::string GetLocationCode() = 0;
  // The agent's second region code, as the bureau gave it.
  virtual std::string GetRegionSourceCode() = 0;
  // True when the agent is offered the menus of its agent options.
  virtual bool GetAgentMenuOption() = 0;
  // The agent's option that decides whether the agent-option report is offered
  // (0: it is not).
  virtual int GetAgentOption() = 0;

  // --- the record against the company tables ---
  // The reason of the last failed LoadByKJYWRID or SaveWithParams.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // Makes this record hold the stored data of the company whose KJYWRID it holds
  // now. 0 on success; else the reason is in GetErrorInfo and the record is as it was.
  virtual int LoadByKJYWRID() = 0;
  // Stores this record as SaveWithParams does (the library passes 0). 0 on
  // success, else the reason is in GetErrorInfo.
  virtual int Save(int flag) = 0;
  // Makes this record an empty new one (KJYWRID -1, every field empty).
  virtual void ResetRecord() = 0;
  // Stores this record (params: the host's parameter text, the library passes it
  // empty). 0 on success, else the reason is in GetErrorInfo.
  virtual int SaveWithParams(const std::string& params) = 0;
  // True when the company is to be brought up to date from the tax bureau the next
  // time the agents are refreshed.
  virtual bool GetNetUpdateFlag() = 0;
};

// A list of company records. Lists handed out by the manager share its record objects.
struct IKjywrInfos : IItems {
  static constexpr Guid kIID = "{16A15196-D1B8-4624-8679-A7B4AF7963CD}"_guid;
  using Parent = IItems;

  // The record at index, or none outside the list.
  virtual ComPtr<IKjywrInfo> Get(int index) = 0;
  // The index of the first record with that KJYWRID, -1 when none.
  virtual int IndexOfID(int id) = 0;
  // The index of the first record whose KJYWRBM equals code exactly, -1 when none.
  virtual int IndexOfCode(const std::string& code) = 0;
  // The index of that very object, -1 when it is not in the list.
  virtual int IndexOf(IKjywrInfo* info) = 0;
  // The record of that taxpayer number: the first whose KJYWRBM equals taxNo,
  // else the first whose SWDJZH does; none when neither matches.
  virtual ComPtr<IKjywrInfo> GetByKey(const std::string& taxNo) = 0;
};

struct IKjywrInfoManager : IInterface {
  static constexpr Guid kIID = "{B87C6B38-FDDC-4316-9C4F-FBF0D438FEB0}"_guid;
  using Parent = IInterface;

  // Every local company; the same list (and record objects) until Reload.
  virtual ComPtr<IKjywrInfos> GetAll() = 0;
  // Reads the local companies again; 0 on success.
  virtual int Reload() = 0;
  // A new, empty record (KJYWRID -1), not yet among the local companies.
  virtual ComPtr<IKjywrInfo> NewKjywrInfo() = 0;
  // A new, empty list.
  virtual ComPtr<IKjywrInfos> NewKjywrInfos() = 0;
  // Stores every record of GetAll; 0 on success.
  virtual int SaveAll() = 0;
  // Fills list (made when none, else cleared first) with the local records whose
  // taxpayer number or agent code is taxNo, every local record for the empty taxNo;
  // flag is 0 during a registration and 1 when changing company. 0 on success.
  virtual int FindByTaxNo(ComPtr<IKjywrInfos>& list, const std::string& taxNo, int flag) = 0;
  // The largest KJYWRID in use, 0 when there is none (a new agent takes it plus 1).
  virtual int GetMaxKJYWRID() = 0;
  // 0 when the current company may be entered, else a failure code with its reason in reason.
  virtual int CheckEnterCompany(std::string& reason) = 0;
};

// The host's company-information manager; none after one log line when the host
// cannot make it.
ComPtr<IKjywrInfoManager> KjywrInfoManager();

}  // namespace vv
