#include "frame/trace.h"

#include "frame/com.h"
#include "frame/host/debug_intf.h"
#include "frame/service_frame.h"

namespace vv {
namespace {

// The host's debugger, fetched anew: none without a factory, none when traces are
// wanted and the debugger is inactive, and none when the host fails to answer.
ComPtr<IDebugger> DebuggerFor(bool trace) noexcept {
  try {
    if (!ServiceFactoryAssigned()) return nullptr;
    ComPtr<IDebugger> debugger = GetDebugger();
    if (!debugger || (trace && !debugger->GetActive())) return nullptr;
    return debugger;
  } catch (...) {
    return nullptr;
  }
}

// Sends one line: text() is made only when a debugger takes it (a format error is
// the caller's and goes out); whatever the host raises while taking it is dropped.
template <class Text, class Send>
void Emit(bool trace, Text&& text, Send&& send) {
  ComPtr<IDebugger> debugger = DebuggerFor(trace);
  if (!debugger) return;
  // A text at hand is sent as it is, not copied first.
  decltype(auto) line = text();
  try {
    send(*debugger, line);
  } catch (...) {
  }
}

void SendLog(IDebugger& d, bool wide, const std::string& msg, const std::string& title, int level) {
  if (wide)
    d.LogW(msg, title, level);
  else
    d.Log(msg, title, level);
}

bool StartsWithBracket(const std::string& s) { return !s.empty() && s[0] == '['; }

}  // namespace

bool TracesOn() { return DebuggerFor(true) != nullptr; }

// The name becomes a text only when a debugger takes the line: a guarded call
// that runs untraced makes none.
void TraceEnter(std::string_view name, const std::string& info) {
  Emit(true, [&] { return std::string(name); },
       [&](IDebugger& d, const std::string& n) { d.TraceEnter(n, info); });
}

void TraceLeave(std::string_view name, const std::string& info) {
  Emit(true, [&] { return std::string(name); },
       [&](IDebugger& d, const std::string& n) { d.TraceLeave(n, info); });
}

void TraceMsg(const std::string& msg, const std::string& title, int level) {
  Emit(true, [&]() -> const std::string& { return msg; },
       [&](IDebugger& d, const std::string& m) { d.Trace(m, title, level); });
}

void TraceFmt(const std::string& fmt, const FormatArgs& args, const std::string& title, int level) {
  Emit(true, [&] { return Format(fmt, args); },
       [&](IDebugger& d, const std::string& m) { d.Trace(m, title, level); });
}

void TraceSQL(const std::string& sql, const std::string& title, int level) {
  // Each line break (CR LF, CR or LF) becomes one blank; the text between breaks
  // is copied whole.
  auto oneLine = [&] {
    std::string line = "SQL:";
    line.reserve(line.size() + sql.size());
    size_t from = 0;
    for (size_t at = 0; at < sql.size(); ++at) {
      if (sql[at] != '\r' && sql[at] != '\n') continue;
      line.append(sql, from, at - from);
      line += ' ';
      if (sql[at] == '\r' && at + 1 < sql.size() && sql[at + 1] == '\n') ++at;
      from = at + 1;
    }
    line.append(sql, from, std::string::npos);
    return line;
  };
  Emit(true, oneLine, [&](IDebugger& d, const std::string& m) { d.Trace(m, title, level); });
}

void TraceSeparator() {
  Emit(true, [] { return std::string(); }, [](IDebugger& d, const std::string&) { d.TraceSeparator(); });
}

void LogMsg(const std::string& msg, const std::string& title, int level) {
  Emit(false, [&]() -> const std::string& { return msg; },
       [&](IDebugger& d, const std::string& m) { SendLog(d, StartsWithBracket(msg), m, title, level); });
}

void LogFmt(const std::string& fmt, const FormatArgs& args, const std::string& title, int level) {
  Emit(false, [&] { return Format(fmt, args); },
       [&](IDebugger& d, const std::string& m) { SendLog(d, StartsWithBracket(fmt), m, title, level); });
}

void ReportException(GuardName name, IErrorInfo* errorInfo, const std::string& message) {
  const auto bracketed = [&](const char* part) { return std::string("[") + (part ? part : "") + "]" + message; };
  const std::string text = bracketed(name.traced);
  LogMsg(text);
  if (!errorInfo) return;
  // Called from a handler: the record's own failure must not escape it.
  try {
    errorInfo->SetError(kErrException, name.stored == name.traced ? text : bracketed(name.stored));
  } catch (...) {
  }
}

}  // namespace vv
