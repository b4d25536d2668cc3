// The host's debugger: receives every trace and log line of the library. All text is UTF-8.
#pragma once

#include <string>

#include "frame/com.h"

namespace vv {

struct IDebugger : IInterface {
  static constexpr Guid kIID = "{58D16229-D65F-4693-BEA3-29BD8E9ECAD9}"_guid;
  using Parent = IInterface;

  // True while the host wants trace lines; log lines are written regardless.
  virtual bool GetActive() = 0;
  // A separator line in the trace.
  virtual void TraceSeparator() = 0;
  // Entry into and exit from a method, under its class-qualified name.
  virtual void TraceEnter(const std::string& name, const std::string& info) = 0;
  virtual void TraceLeave(const std::string& name, const std::string& info) = 0;
  // One trace line.
  virtual void Trace(const std::string& msg, const std::string& title, int level) = 0;
  // One log line; the library routes a line that starts with "[" to LogW and any
  // other to Log, so the two stay distinct operations.
  virtual void Log(const std::string& msg, const std::string& title, int level) = 0;
  virtual void LogW(const std::string& msg, const std::string& title, int level) = 0;
};

}  // namespace vv
