// The host's stand-ins for the declaration data: the declaration records (rows of
// SBZB) of the current company and the declaration service over SBZB and SBCB of
// the host's database.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/host/db_intf.h"
#include "frame/host/sb_info_intf.h"
#include "hostapp/error_info.h"
#include "hostapp/stand_in.h"

namespace vvhost {

// What the declaration stand-ins read of the host's context at each call: the
// database (none while the host has none) and the current company's KJYWRID.
struct DeclareContext {
  std::function<ComPtr<vv::IDBMechanism>()> db;
  std::function<int()> companyId;
};

// One declaration record, a row of SBZB.
class DeclareInfo final : public StandIn<vv::IDeclareInfo> {
 public:
  std::string GetSDYF() override { return sdyf; }
  std::string GetFormCode() override { return bblb; }
  void Reset() override;
  int GetStatus() override { return sbbz; }

  int kjywrid = 0;
  std::string sdyf, bblb;
  int sbcs = 1;   // declaration count
  int sbbz = 0;   // declaration status
};

class DeclareInfos final : public StandIn<vv::IDeclareInfos> {
 public:
  explicit DeclareInfos(std::function<std::string()> currentMonth) : currentMonth_(std::move(currentMonth)) {}

  int Count() override { return static_cast<int>(records.size()); }
  int Find(const std::string& sdyf, const std::string& formCode) override;
  ComPtr<vv::IDeclareInfo> Get(int index) override;
  ComPtr<vv::IDeclareInfo> Lookup(const std::string& sdyf, const std::string& formCode) override;
  ComPtr<vv::IDeclareInfo> CreateDeclare(const std::string& formCode, int status, int count,
                                         const std::string& sdyf, int flag1, int flag2) override;
  void Clear() override;

  // The index of that very record, -1 when it is not in the list.
  int IndexOf(vv::IDeclareInfo* record) const;

  int kjywrid = 0;
  std::vector<ComPtr<DeclareInfo>> records;

 private:
  std::function<std::string()> currentMonth_;
};

// The declaration service over SBZB and SBCB of the host's database.
class SBInfo final : public StandIn<vv::ISBInfo> {
 public:
  explicit SBInfo(DeclareContext context);

  ComPtr<vv::IErrorInfo> GetErrorInfo() override { return errorInfo; }
  // Reads the current company's records from SBZB; without an income month it
  // takes the month of the clock's date. The record being edited stays current
  // when the company's records hold its month and form.
  void Init() override;
  std::string GetSDYF() override;
  void SetSDYF(const std::string& month) override;
  ComPtr<vv::IDeclareInfo> GetCurrentDeclare() override;
  void SetCurrentDeclare(vv::IDeclareInfo* record) override;
  ComPtr<vv::IDeclareInfos> GetDeclareInfos() override;
  int SaveDeclare(vv::IDeclareInfo* record, bool flag, vv::IProgressView* progress) override;
  int DeleteDeclare(vv::IDeclareInfo* record, bool flag, vv::IProgressView* progress) override;
  int GetDeclareState() override;
  // The distinct months of the current company's rows of SBZB, newest first, as
  // stored ("yyyyMM"); recorded as "GetMonths(fmt, flag)". "" without a database.
  std::string GetMonths(const std::string& fmt, bool flag) override;
  // Recorded as "GetFFYF()"; answers ffyf.
  std::string GetFFYF() override;
  ComPtr<vv::IDeclareInfos> GetDeclareInfoList() override;
  // From SBZB; loadResult when it is not 0, touching nothing.
  int LoadDeclareInfos(vv::IDeclareInfos* list, const std::string& sdyf, int kjywrid) override;
  // The current company's record of the month made and stored as SaveDeclare
  // stores it; updateMonthResult when it is not 0, touching nothing.
  int UpdateMonth(const std::string& sdyf, const std::string& ffyf, const std::string& formCode) override;
  // The records of SB0603, SB0611 and SB0636 of the month made and stored as
  // SaveDeclare stores them; createResult when it is not 0, touching nothing.
  int CreateSBRecord(const std::string& sdyf, int flag, int unused) override;

  // Stores a record of the current company, month and form at once (a fixture's
  // declaration), with one SBCB row per item code; answers it.
  ComPtr<DeclareInfo> AddStored(const std::string& month, const std::string& formCode,
                                const std::vector<std::string>& itemCodes = {});

  std::string sdyf;
  std::string ffyf;  // the issue month
  ComPtr<vv::IDeclareInfo> current;
  ComPtr<DeclareInfos> infos;
  ComPtr<ErrorInfo> errorInfo = vv::Make<ErrorInfo>();
  // Non-zero: SaveDeclare or DeleteDeclare answers it with scriptedError, touching nothing.
  int saveResult = 0;
  int deleteResult = 0;
  int loadResult = 0;
  int updateMonthResult = 0;
  int createResult = 0;
  int declareState = 0;
  std::string scriptedError = "申报信息保存失败。";

 private:
  // Runs sql with the record's key bound (:ID, :SDYF, :BBLB, :SBCS, :SBBZ); False
  // with the reason in the error record.
  bool Run(const std::string& sql, const DeclareInfo& record);
  DeclareInfo* Own(vv::IDeclareInfo* record);
  // A record of the current company made on another list of this service
  // (GetDeclareInfoList), which SaveDeclare takes into the service's own list once
  // stored; none for any other record or when the list holds that month and form.
  DeclareInfo* Adoptable(vv::IDeclareInfo* record);
  // A record deleted inside a transaction goes back into the list at index when,
  // once the transaction has ended, the database still holds its row.
  void RestoreIfStillStored(const ComPtr<DeclareInfo>& record, size_t index);

  DeclareContext context_;
};

}  // namespace vvhost
