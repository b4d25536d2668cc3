// Tracing and logging through the host's debugger, and the guarded template that
// every public operation of a manager runs its body in.
//
// Traces are written only while a factory exists and the debugger answers GetActive
// True (asked anew at every call); log lines whenever a factory exists. Without a
// factory every routine does nothing and none raises.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "frame/host/error_info_intf.h"
#include "frame/error_codes.h"
#include "frame/text/format.h"

namespace vv {

bool TracesOn();
void TraceEnter(std::string_view name, const std::string& info = "");
void TraceLeave(std::string_view name, const std::string& info = "");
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

// The names a guarded piece of work goes by: traced, in its trace and log lines,
// and stored, in the text of the error it stores. Most work has one name, the
// class-qualified operation's, and converts from it; work traced under a name of
// its own while its failure is stored as its owner's gives both.
struct GuardName {
  GuardName(const char* name) : traced(name), stored(name) {}  // implicit: one name for both
  GuardName(const char* tracedName, const char* storedName) : traced(tracedName), stored(storedName) {}
  const char* traced;
  const char* stored;
};

// "[" + traced name + "]" + message logged, "[" + stored name + "]" + message
// stored with kErrException in errorInfo (when there is one). Never raises.
void ReportException(GuardName name, IErrorInfo* errorInfo, const std::string& message);

// The untraced form, for operations that run too often to trace (a check on every
// key typed) or whose failure is only logged: an exception is logged as
// "[name]message" and stored with code 1000001 in errorInfo when there is one
// (none: logged only), each under its own name of a GuardName; the result is
// then failure. No trace lines. Never raises.
template <class Body>
void RunUntraced(GuardName name, IErrorInfo* errorInfo, Body&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    ReportException(name, errorInfo, e.what());
  } catch (...) {
    ReportException(name, errorInfo, "unknown exception");
  }
}

// The public-operation convention for a procedure: TraceEnter(name); body runs;
// any exception is logged as "[name]message" and stored with code 1000001 in
// errorInfo (when there is one); TraceLeave(name) in every case. Never raises.
// Traces and log lines carry the traced name of a GuardName, the stored text its
// stored name.
template <class Body>
void RunGuarded(GuardName name, IErrorInfo* errorInfo, Body&& body) {
  const std::string_view traced = name.traced ? name.traced : "";  // one text for both lines
  TraceEnter(traced);
  RunUntraced(name, errorInfo, std::forward<Body>(body));
  TraceLeave(traced);
}

// The same for a function: the result starts as failure and is the body's result
// when the body returns; on an exception it stays failure.
template <class R, class Body>
R RunGuarded(GuardName name, IErrorInfo* errorInfo, R failure, Body&& body) {
  R result = failure;
  RunGuarded(name, errorInfo, [&] { result = body(); });
  return result;
}

// The untraced form for a function, with the same rule for its result.
template <class R, class Body>
R RunUntraced(GuardName name, IErrorInfo* errorInfo, R failure, Body&& body) {
  R result = failure;
  RunUntraced(name, errorInfo, [&] { result = body(); });
  return result;
}

// The same four with the object's error record as it holds it.
template <class Body>
void RunGuarded(GuardName name, const ComPtr<IErrorInfo>& errorInfo, Body&& body) {
  RunGuarded(name, errorInfo.get(), std::forward<Body>(body));
}
template <class R, class Body>
R RunGuarded(GuardName name, const ComPtr<IErrorInfo>& errorInfo, R failure, Body&& body) {
  return RunGuarded(name, errorInfo.get(), failure, std::forward<Body>(body));
}
template <class Body>
void RunUntraced(GuardName name, const ComPtr<IErrorInfo>& errorInfo, Body&& body) {
  RunUntraced(name, errorInfo.get(), std::forward<Body>(body));
}
template <class R, class Body>
R RunUntraced(GuardName name, const ComPtr<IErrorInfo>& errorInfo, R failure, Body&& body) {
  return RunUntraced(name, errorInfo.get(), failure, std::forward<Body>(body));
}

}  // namespace vv
