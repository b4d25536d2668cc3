// Change texts: the "NAME=VALUE" items that change properties of a company
// record, separated by ";" (the text SaveCompany takes). A value may hold blanks
// and "=", never ";".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vv {

// One item of a change text.
struct CompanyChange {
  std::string name;
  std::string value;
};

// The items of a change text in their order: split at ";" only, each trimmed
// and stripped of the double quotes around it. Items that are then empty are
// left out; an item without "=" stays, for the caller to name.
std::vector<std::string> SplitChangeItems(const std::string& changes);

// The name (the text before the first "=") and the value (the text after it) of
// one item; nothing for an item without "=".
std::optional<CompanyChange> ParseChangeItem(const std::string& item);

// The items of a change text that hold "=", read by ParseChangeItem.
std::vector<CompanyChange> ParseCompanyChanges(const std::string& changes);

}  // namespace vv
