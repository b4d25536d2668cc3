// What the managers that make a company current share: the summary of the current
// company written to the trace, the income month as its caption, and the refresh
// of the declaration forms' tax-item managers.
#pragma once

#include <string>

namespace vv {

// The income month sdyf ("yyyyMM...") as "yyyy年MM月" through the host's
// formatter; a text that is no month is shown as it is.
std::string IncomeMonthCaption(const std::string& sdyf);

// A separator, "当前企业信息:", the current company's name, code, registration
// number, id, listing and special-trade flags and the income month, a separator.
// Raises when the host lacks the current company or the declaration service.
void TraceCurrentCompanySummary();

// Refresh of the tax-item managers of the SB0603 list, in list order, then of
// SB0611 and SB0636. Raises when the host lacks any of them.
void RefreshDeclarationTaxItems();

}  // namespace vv
