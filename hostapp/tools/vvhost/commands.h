// vvhost's commands: one table whose rows carry each command's name, its forms
// (arguments and help line) and what it runs. --help, the usage on a wrong command
// line and the README's command table (a test holds it to --help) all come from it.
// The commands themselves are in one file per group: withholding_commands.cpp,
// company_commands.cpp, config_commands.cpp; services and class, which run on no
// home, with the session (session.cpp).
#pragma once

#include <array>
#include <cstdio>
#include <span>
#include <string>

#include "hostapp/tools/vvhost/session.h"

namespace vvhost::cli {

// vvhost's exit code for a wrong command line.
inline constexpr int kWrongCommandLine = 64;

// One form of a command: its arguments as the usage writes them ("" for none), and
// what the command does with them, in one line.
struct CommandForm {
  const char* args;
  const char* help;
};

struct Command {
  const char* name;
  // False for services and class, which run on no home.
  bool onHome;
  // The forms in the order the usage lists them; those after the last have no help.
  std::array<CommandForm, 4> forms;
  bool (*argsFit)(const Args& args);
  int (*run)(Session& session, const Args& args);
};

// Every command, in the order the usage lists them.
std::span<const Command> Commands();
// The command named name; none when there is no such command.
const Command* FindCommand(const std::string& name);
// The usage, every command's forms with their help lines, on out; answers code.
int Usage(std::FILE* out, int code);

// --- the withholding commands (withholding_commands.cpp) ---
int Init(Session& session, const Args& args);
int Upgrade(Session& session, const Args& args);
int Register(Session& session, const Args& args);
int Enterprise(Session& session, const Args& args);
int Enter(Session& session, const Args& args);
int Switch(Session& session, const Args& args);
int Portal(Session& session, const Args& args);
int NewDeclaration(Session& session, const Args& args);
int Month(Session& session, const Args& args);
int PageSize(Session& session, const Args& args);
int ToDo(Session& session, const Args& args);
int Periods(Session& session, const Args& args);
// A month as the commands take it: YYYYMM, MM from 01 to 12.
bool IsMonthText(const std::string& text);
// periods' arguments: FORM, at most one PERIOD and at most one --answer NAME.
bool PeriodsArgsFit(const Args& args);

// --- the company commands (company_commands.cpp) ---
int Agents(Session& session, const Args& args);
int AgentSwitch(Session& session, const Args& args);
int Companies(Session& session, const Args& args);
int Login(Session& session, const Args& args);
int CompanyRegister(Session& session, const Args& args);
bool CompaniesArgsFit(const Args& args);
// login's arguments: none, or one of --nsrsbh N and --ticket T.
bool LoginArgsFit(const Args& args);
// company-register's arguments: option and value pairs, at most one of --ticket
// and --nsrsbh, at most one --answer.
bool CompanyRegisterArgsFit(const Args& args);

// --- the configuration commands (config_commands.cpp) ---
int Operator(Session& session, const Args& args);
int Help(Session& session, const Args& args);
int Columns(Session& session, const Args& args);
int Menus(Session& session, const Args& args);
int FillModes(Session& session, const Args& args);

}  // namespace vvhost::cli
