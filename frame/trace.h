// Tracing and logging through the host's debugger, and the guarded template that
// every public operation of a manager runs its body in.
//
// Traces are written only while a factory exists and the debugger answers GetActive
// True (asked anew at every call); log lines whenever a factory exists. Without a
// factory every routine does nothing and none raises.
#pragma once

#include <exception>
#include <string>
#include <utility>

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

// The untraced form, for operations that run too often to trace (a check on every
// key typed) or whose failure is only logged: an exception is logged as
// "[name]message" and stored with code 1000001 in errorInfo when there is one
// (none: logged only); the result is then failure. No trace lines. Never raises.
template <class Body>
void RunUntraced(const char* qualifiedName, IErrorInfo* errorInfo, Body&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    ReportException(qualifiedName, errorInfo, e.what());
  } catch (...) {
    ReportException(qualifiedName, errorInfo, "unknown exception");
  }
}

// The public-operation convention for a procedure: TraceEnter(name); body runs;
// any exception is logged as "[name]message" and stored with code 1000001 in
// errorInfo (when there is one); TraceLeave(name) in every case. Never raises.
template <class Body>
void RunGuarded(const char* qualifiedName, IErrorInfo* errorInfo, Body&& body) {
  const std::string name = qualifiedName;  // one text for both lines
  TraceEnter(name);
  RunUntraced(qualifiedName, errorInfo, std::forward<Body>(body));
  TraceLeave(name);
}

// The same for a function: the result starts as failure and is the body's result
// when the body returns; on an exception it stays failure.
template <class R, class Body>
R RunGuarded(const char* qualifiedName, IErrorInfo* errorInfo, R failure, Body&& body) {
  R result = failure;
  RunGuarded(qualifiedName, errorInfo, [&] { result = body(); });
  return result;
}

// The untraced form for a function, with the same rule for its result.
template <class R, class Body>
R RunUntraced(const char* qualifiedName, IErrorInfo* errorInfo, R failure, Body&& body) {
  R result = failure;
  RunUntraced(qualifiedName, errorInfo, [&] { result = body(); });
  return result;
}

// The same four with the object's error record as it holds it.
template <class Body>
void RunGuarded(const char* qualifiedName, const ComPtr<IErrorInfo>& errorInfo, Body&& body) {
  RunGuarded(qualifiedName, errorInfo.get(), std::forward<Body>(body));
}
template <class R, class Body>
R RunGuarded(const char* qualifiedName, const ComPtr<IErrorInfo>& errorInfo, R failure, Body&& body) {
  return RunGuarded(qualifiedName, errorInfo.get(), failure, std::forward<Body>(body));
}
template <class Body>
void RunUntraced(const char* qualifiedName, const ComPtr<IErrorInfo>& errorInfo, Body&& body) {
  RunUntraced(qualifiedName, errorInfo.get(), std::forward<Body>(body));
}
template <class R, class Body>
R RunUntraced(const char* qualifiedName, const ComPtr<IErrorInfo>& errorInfo, R failure, Body&& body) {
  return RunUntraced(qualifiedName, errorInfo.get(), failure, std::forward<Body>(body));
}

}  // namespace vv
