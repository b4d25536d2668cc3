// Declarations: the host's declaration information and income month (ISBInfo),
// its declaration records (IDeclareInfo, IDeclareInfos), and the texts of the
// declaration states.
//
// An income month is the host's month text ("202405"); the library passes it on
// as it got it and compares it exactly.
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/progress_view_intf.h"

namespace vv {

// One declaration record: a form (BBLB: "SB0603", "SB0611", "SB0636") of one
// company and income month.
struct IDeclareInfo : IInterface {
  static constexpr Guid kIID = "{8C1F2E61-3D0B-4C55-9A4E-5B7E0D2C6A13}"_guid;
  using Parent = IInterface;

  virtual std::string GetSDYF() = 0;
  // The form code (BBLB).
  virtual std::string GetFormCode() = 0;
  // Puts the record back to a fresh, undeclared state (status and counts); the
  // change is stored by the next SaveDeclare.
  virtual void Reset() = 0;
  // The declaration status (the state codes of DeclareStatusText; 3 = to declare).
  virtual int GetStatus() = 0;
};

// The declaration records of the current company.
struct IDeclareInfos : IInterface {
  static constexpr Guid kIID = "{4F0B9D27-6A1E-4E83-B2C5-71D8E3A90F46}"_guid;
  using Parent = IInterface;

  virtual int Count() = 0;
  // The index of the record of month sdyf and form formCode; -1 when there is none.
  virtual int Find(const std::string& sdyf, const std::string& formCode) = 0;
  // The record at index; none outside the list.
  virtual ComPtr<IDeclareInfo> Get(int index) = 0;
  // The record of month sdyf and form formCode, or none.
  virtual ComPtr<IDeclareInfo> Lookup(const std::string& sdyf, const std::string& formCode) = 0;
  // A new record of formCode for month sdyf ("0": the current income month),
  // taken into the list at once so that Find and Lookup answer it; stored only by
  // SaveDeclare. status, count and the two flags are the host's; the library
  // passes 0, 1, 0, 0. An existing record of that month and form is answered as it is.
  virtual ComPtr<IDeclareInfo> CreateDeclare(const std::string& formCode, int status, int count,
                                             const std::string& sdyf, int flag1, int flag2) = 0;
  // Empties the list (the stored records stay).
  virtual void Clear() = 0;
};

struct ISBInfo : IInterface {
  static constexpr Guid kIID = "{55925013-0714-4910-B15F-CBB9AAB954F9}"_guid;
  using Parent = IInterface;

  // The reason of the last failed SaveDeclare or DeleteDeclare.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // Reads the current company's declaration records again; the income month stays.
  virtual void Init() = 0;
  // The income month being edited.
  virtual std::string GetSDYF() = 0;
  virtual void SetSDYF(const std::string& sdyf) = 0;
  // The declaration record being edited, or none.
  virtual ComPtr<IDeclareInfo> GetCurrentDeclare() = 0;
  virtual void SetCurrentDeclare(IDeclareInfo* record) = 0;
  // The current company's declaration records (the same list until Init).
  virtual ComPtr<IDeclareInfos> GetDeclareInfos() = 0;
  // Stores record (its row of SBZB); flag and progress are the caller's (progress
  // may be none). 0 on success, else the reason is in GetErrorInfo.
  virtual int SaveDeclare(IDeclareInfo* record, bool flag, IProgressView* progress) = 0;
  // Removes record from the list and its rows from SBZB and SBCB. 0 on success,
  // else the reason is in GetErrorInfo and nothing was removed.
  virtual int DeleteDeclare(IDeclareInfo* record, bool flag, IProgressView* progress) = 0;
  // The host's declaration state of the income month being edited.
  virtual int GetDeclareState() = 0;
  // The income months of the current company's declarations, each written in fmt
  // (the library passes "yyyyMM" and True), one a line in the host's order.
  virtual std::string GetMonths(const std::string& fmt, bool flag) = 0;
  // The issue month of the declaration service, as the host keeps it.
  virtual std::string GetFFYF() = 0;
  // A new, empty declaration list that the caller keeps and fills with
  // LoadDeclareInfos; not the service's own list.
  virtual ComPtr<IDeclareInfos> GetDeclareInfoList() = 0;
  // Fills list with the stored declaration records of month sdyf: of every company
  // when kjywrid is -1, else of that company. 0 on success, else the reason is in
  // GetErrorInfo.
  virtual int LoadDeclareInfos(IDeclareInfos* list, const std::string& sdyf, int kjywrid) = 0;
  // Opens month sdyf (issue month ffyf) for the current company: its declaration
  // record of formCode is made and stored, taken into GetDeclareInfos and made the
  // current record. 0 on success, else the reason is in GetErrorInfo.
  virtual int UpdateMonth(const std::string& sdyf, const std::string& ffyf, const std::string& formCode) = 0;
  // Makes and stores the current company's records of every form for month sdyf
  // (the KORT edition's month), taken into GetDeclareInfos; the library passes 0
  // as flag and as the last argument. 0 on success, else the reason is in GetErrorInfo.
  virtual int CreateSBRecord(const std::string& sdyf, int flag, int unused) = 0;
};

// The text of a declaration state ("待申报" for 3 ...); the empty text for a state
// without one (2, -1 and every number outside the table).
std::string DeclareStatusText(int status);

}  // namespace vv
