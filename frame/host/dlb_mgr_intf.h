// The agent-edition manager: in the agent edition one operator works for many
// withholding agents. The manager keeps the income month the edition works on and
// that month's declaration records, reloads the agents (refreshing those without a
// registration serial from the tax bureau once), switches the process-wide
// withholding context to another agent, and lists the agents that have taxpayer
// data for a month. Nothing in the library calls it; the host drives it.
#pragma once

#include <string>

#include "frame/business_object.h"
#include "frame/com.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/progress_view_intf.h"
#include "frame/host/sb_info_intf.h"
#include "frame/host/service_factory_intf.h"

namespace vv {

// Integer operations answer 0 on success and -1 on failure with the reason in
// GetErrorInfo; none raises.
struct IDLBManager : IBusinessObject {
  static constexpr Guid kIID = "{50A00CBA-1FA9-492B-8909-C16CA2F00658}"_guid;
  using Parent = IBusinessObject;

  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // The income month the edition works on.
  virtual std::string GetSDYF() = 0;
  // The declaration records of that month (the manager's own list).
  virtual ComPtr<IDeclareInfos> GetDeclareInfos() = 0;
  // The host's switch: on, ReSetDKDJGlobalVar stores the switched company record.
  virtual bool GetDLBFlag() = 0;
  // A value the host keeps here and reads back; the manager does not read it.
  virtual int GetDLBValue() = 0;
  // Makes month the income month; a different month reloads the declaration records.
  virtual void SetSDYF(const std::string& month) = 0;
  virtual void SetDLBFlag(bool flag) = 0;
  virtual void SetDLBValue(int value) = 0;
  // True only while ReSetDKDJGlobalVar has the platform switch its current company.
  virtual bool GetBusy() = 0;
  // Makes the agent kjywrid the process-wide current one: its record, the income
  // month's SB0603 record, the taxpayers and tax items, and (switchPlatform) the
  // platform's current company. A failure may leave the later steps undone.
  virtual int ReSetDKDJGlobalVar(int kjywrid, bool switchPlatform, IProgressView* progress) = 0;
  // Reloads the declaration records of the month; a load the host refuses leaves
  // code 1 in the error record and still answers 0.
  virtual int InitDeclareInfos() = 0;
  // Reloads the agents; the first call of each manager also refreshes the agents
  // without a registration serial from the tax bureau.
  virtual int InitKjywrInfos() = 0;
  // Appends to list the ids of the agents whose taxpayers have data for month (the
  // list is not cleared first).
  virtual int GetKJYWRIDListOfBDNsr(IStringList* list, const std::string& month) = 0;
  // InitDeclareInfos, then InitKjywrInfos.
  virtual void Init() = 0;
};

}  // namespace vv
