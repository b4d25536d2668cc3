/*
 * Writes calls as text and keeps them in order, so that counting can go by how a text begins.
 */
#include "hostapp/stand_in.h"

#include <algorithm>

namespace vvhost {

std::string CallText(const std::string& name, const std::vector<std::string>& args) {
  std::string call = name + "(";
  for (size_t i = 0; i < args.size(); ++i) call += (i ? ", " : "") + args[i];
  return call + ")";
}

void CallLog::Note(const std::string& name, const std::vector<std::string>& args) {
  calls_.push_back(CallText(name, args));
}

int CallLog::Count(const std::string& name) const {
  // The bracket ends the name: counting "Get" does not take in "GetName(x)".
  const std::string prefix = name + "(";
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const std::string& c) {
    return c.compare(0, prefix.size(), prefix) == 0;
  }));
}

}  // namespace vvhost
