// What the managers that make a company current share: the summary of the current
// company written to the trace, the income month as its caption, and the refresh
// of the declaration forms' tax-item managers.
#pragma once

#include <string>

#include "frame/host/error_info_intf.h"
#include "frame/host/progress_view_intf.h"

namespace vv {

// The income month sdyf ("yyyyMM...") as "yyyy年MM月" through the host's
// formatter; a text that is no month is shown as it is.
std::string IncomeMonthCaption(const std::string& sdyf);

// A separator, "当前企业信息:", the current company's name, code, registration
// number, id, listing and special-trade flags and the income month, a separator.
// Raises when the host lacks the current company or the declaration service.
void TraceCurrentCompanySummary();

// The taxpayers of the income month loaded by the host's taxpayer manager; an
// empty list is loaded once more for the declaration service's month. False with
// the taxpayer manager's reason copied into errorInfo. Raises when the host lacks
// either service.
bool LoadIncomeMonthTaxpayers(std::string& params, IProgressView* progress, IErrorInfo* errorInfo);

// The declaration service's SB0603 record of the income month, made and stored
// when missing, made the current record. False, with code 1 "保存申报信息错误" in
// errorInfo, when the new record cannot be stored. Raises when the host lacks the
// declaration service or its lists.
bool OpenIncomeMonthRecord(IErrorInfo* errorInfo);

// Refresh of the tax-item managers of the SB0603 list, in list order, then of
// SB0611 and SB0636. Raises when the host lacks any of them.
void RefreshDeclarationTaxItems();

}  // namespace vv
