// What every stand-in of the host shares: the calls it got, recorded in order
// ("Name(arg, ...)"), so that a test can assert on what the library asked, over one
// reference-counted implementation of the stand-in's interface. The stand-ins come
// in families, one pair of files each (stand_ins.h names them).
#pragma once

#include <string>
#include <vector>

#include "frame/com.h"

namespace vvhost {

using vv::ComPtr;

// A call as the stand-ins record it: "Name(arg, ...)".
std::string CallText(const std::string& name, const std::vector<std::string>& args);

// The calls a stand-in got, in order, each written "Name(arg, ...)".
class CallLog {
 public:
  void Note(const std::string& name, const std::vector<std::string>& args = {});
  const std::vector<std::string>& Calls() const { return calls_; }
  // How many calls of name (any arguments) were recorded.
  int Count(const std::string& name) const;
  void ClearCalls() { calls_.clear(); }

 private:
  std::vector<std::string> calls_;
};

template <class I>
class StandIn : public vv::Implements<vv::RefCountedObject, I>, public CallLog {};

}  // namespace vvhost
