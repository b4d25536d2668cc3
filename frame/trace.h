// Tracing and logging through the host's debugger, and the guarded template that
// every public operation of a manager runs its body in.
//
// Traces are written only while a factory exists and the debugger answers GetActive
// True (asked anew at every call); log lines whenever a factory exists. Without a
// factory every routine does nothing and none raises.
#pragma once

#include <exception>
#include <string>

#include "frame/host/error_info_intf.h"
#include "frame/error_codes.h"
#include "frame/text/format.h"

namespace vv {

bool TracesOn();
void TraceEnter(const std::string& name, const std::string& info = "");
void TraceLeave(const std::string& name, const std::string& info = "");
void TraceMsg(const std::string& msg, const std::string& title = "", int level = 0);
// Formats nothing while traces are off.
void TraceFmt(const std::string& fmt, const FormatArgs& args, const std::string& title = "",
              int level = 0);
// "SQL:" + sql with every line break (CR LF, CR, LF) made one blank.
void TraceSQL(const std::string& sql, const std::string& title = "", int level = 0);
void TraceSeparator();
// A message starting with "[" goes to LogW, any other (the empty one too) to Log.
void LogMsg(const std::string& msg, const std::string& title = "", int level = 0);
// As LogMsg, routed on the first character of fmt.
void LogFmt(const std::string& fmt, const FormatArgs& args, const std::string& title = "",
            int level = 0);

// "[" + qualifiedName + "]" + message, logged and stored with kErrException.
void ReportException(const char* qualifiedName, IErrorInfo* errorInfo, const std::string& message);

// The public-operation convention: TraceEnter(name); the result starts as failure;
// the body's result is answered when it returns; any exception is logged as
// "[name]message" and stored with code 1000001 in errorInfo (when there is one), the
// result staying failure; TraceLeave(name) in every case.
template <class R, class Body>
R RunGuarded(const char* qualifiedName, IErrorInfo* errorInfo, R failure, Body&& body) {
  TraceEnter(qualifiedName);
  R result = failure;
  try {
    result = body();
  } catch (const std::exception& e) {
    result = failure;
    ReportException(qualifiedName, errorInfo, e.what());
  } catch (...) {
    result = failure;
    ReportException(qualifiedName, errorInfo, "unknown exception");
  }
  TraceLeave(qualifiedName);
  return result;
}

}  // namespace vv
