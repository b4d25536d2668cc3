#include "hostapp/tools/vvhost/commands.h"

#include <initializer_list>

#include "frame/text/text.h"

namespace vvhost::cli {

namespace {

bool NoArgs(const Args& args) { return args.empty(); }
bool OneArg(const Args& args) { return args.size() == 1; }
bool AtMostOneArg(const Args& args) { return args.size() <= 1; }

bool OneOf(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* candidate : words)
    if (word == candidate) return true;
  return false;
}

// A page size as the store takes it: digits, at most nine of them.
bool PageSizeArgsFit(const Args& args) {
  return args.empty() || (args.size() == 1 && vv::IsDigits(args[0]) && args[0].size() <= 9);
}

constexpr Command kCommands[] = {
    {"services", false,
     {{{"", "every service registered, listed and created, in registration order, then ended"}}},
     &NoArgs, &Services},
    {"class", false, {{{"NAME", "the class registered under NAME, or the library's error text"}}}, &OneArg, &Class},
    {"init", true, {{{"", "the withholding sub-application prepared on the home (InitSubApp), with its trace"}}},
     &NoArgs, &Init},
    {"upgrade", true, {{{"", "the home's database upgraded, its version before and after"}}}, &NoArgs, &Upgrade},
    {"operator", true,
     {{{"[show]", "the home's operator record"},
       {"password", "the operator given the password read from standard input"},
       {"check", "the password read from standard input checked against the operator's"}}},
     [](const Args& args) {
       return args.empty() || (args.size() == 1 && OneOf(args[0], {"show", "password", "check"}));
     },
     &Operator},
    {"help", true,
     {{{"[KEY]", "the online-help entry of KEY (the default entry without KEY) in the home's Data/OnLineHelps.xml, "
                 "as the platform was asked to show it, and the lines logged"}}},
     &AtMostOneArg, &Help},
    {"columns", true,
     {{{"show SET", "the settings of column set SET on a sample income grid, and the grid as they arrange it"},
       {"save SET [-]FIELD...",
        "SET saved with the named columns first, in that order (\"-\" hides one), the others after them"}}},
     [](const Args& args) {
       return args.size() >= 2 && (args[0] == "save" || (args[0] == "show" && args.size() == 2));
     },
     &Columns},
    {"menus", true,
     {{{"[KIND]", "the menus to show and to hide for the edition KIND (\"00\", the default, or \"99\"); a platform "
                  "without menus offers the fixed menu codes"}}},
     &AtMostOneArg, &Menus},
    {"fillmodes", true,
     {{{"[FILE]", "the report fill modes of the home's agent from Data/RepFillMode.dat (enciphered first from the "
                  "plain FILE), each report of the current one and whether it is enabled"}}},
     &AtMostOneArg, &FillModes},
    {"newdecl", true,
     {{{"", "the platform's start of the new-declaration program: its parameters, the callback's argument text and "
            "the parameter file (the token by its shape only; the file removed afterwards)"}}},
     &NoArgs, &NewDeclaration},
    {"portal", true,
     {{{"", "the home's agent in a fresh enterprise portal: looked up, registered (company, default clerk, "
            "declaration account), looked up again"}}},
     &NoArgs, &Portal},
    {"enterprise", true,
     {{{"[--answer NAME | --media FILE]",
        "the agent's enterprise information (6002: the bureau's answer for the agent, or the sample answer NAME) "
        "and the identity check (6046); or the media FILE read by the registration road"}}},
     [](const Args& args) {
       return args.empty() || (args.size() == 2 && (args[0] == "--answer" || args[0] == "--media"));
     },
     &Enterprise},
    {"register", true,
     {{{"[--media FILE]", "the home's agent registered with its enterprise information and rule files from the "
                          "sample bureau, or the media FILE (every --media: under the build's key or the home's)"}}},
     [](const Args& args) { return args.empty() || (args.size() == 2 && args[0] == "--media"); }, &Register},
    {"enter", true,
     {{{"CODE", "the local company CODE entered (its rule files refreshed from the home's media file), and the "
                "frame caption"}}},
     &OneArg, &Enter},
    {"switch", true, {{{"CODE", "the local company of taxpayer number CODE made current"}}}, &OneArg, &Switch},
    {"agents", true,
     {{{"[MONTH]", "the agents whose taxpayers have data for MONTH (default: the income month)"}}}, &AtMostOneArg,
     &Agents},
    {"agent-switch", true,
     {{{"ID", "the agent edition switched to agent ID: the current company and income month"}}}, &OneArg,
     &AgentSwitch},
    {"companies", true,
     {{{"", "the home's local companies: id, code, name, valid"},
       {"update CODE [--media FILE]",
        "company CODE brought up to date from its approved information (J042, or the media FILE): the company, "
        "its stored record and rule groups, the settings, statistics and requests of the road"},
       {"save CODE \"KEY=VALUE;...\"", "company CODE changed and saved, saying which items it applied and which it "
                                     "skipped"},
       {"unregister CODE", "company CODE unregistered"}}},
     &CompaniesArgsFit, &Companies},
    {"login", true,
     {{{"[--nsrsbh N | --ticket T]",
        "the start-up login on the home (a start by another program with N, or with T in Beijing; \"-\" reads T "
        "from standard input): the company logged in and the shared INI file's lines"}}},
     &LoginArgsFit, &Login},
    {"company-register", true,
     {{{"[--ticket T | --nsrsbh N] [--answer NAME]",
        "a company registered from the bureau's company list (J034 by N, the home's agent without N; J035 by T, "
        "\"-\" reads T from standard input; or the sample answer NAME): its stored record, the settings, "
        "statistics and requests of the road"}}},
     &CompanyRegisterArgsFit, &CompanyRegister},
    {"month", true,
     {{{"YYYYMM", "the income month changed (its SB0603 record made when missing) and kept in the home for the "
                  "commands after it"}}},
     [](const Args& args) { return args.size() == 1 && IsMonthText(args[0]); }, &Month},
    {"pagesize", true, {{{"[N]", "the grid page size, N stored first when given"}}}, &PageSizeArgsFit, &PageSize},
    {"todo", true,
     {{{"[YYYYMM]", "the platform's to-do file of the home's agent for the issue month YYYYMM (default: the income "
                    "month): its path under the home and its content, when this run wrote it"}}},
     [](const Args& args) { return args.empty() || (args.size() == 1 && IsMonthText(args[0])); }, &ToDo},
    {"periods", true,
     {{{"FORM [PERIOD] [--answer NAME]",
        "the filing deadline of FORM for a tax period (J027; PERIOD yyyyMM, yyyyQn or yyyy, default the income "
        "month; or the sample answer NAME)"}}},
     &PeriodsArgsFit, &Periods},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

int Usage(std::FILE* out, int code) {
  std::fprintf(out,
               "usage: vvhost [--lib PATH] services | class NAME\n"
               "       vvhost [--lib PATH] [--home DIR] COMMAND [ARGS]   (every other command)\n"
               "       vvhost --help\n"
               "  --lib PATH   the service library (default: the one built with vvhost)\n"
               "  --home DIR   the home to work on, made when missing and held while the command\n"
               "               runs (default: a fresh temporary one, removed however the command ends)\n"
               "commands:\n");
  for (const Command& command : kCommands)
    for (const CommandForm& form : command.forms) {
      if (!form.help) break;
      std::fprintf(out, "  %s%s%s\n      %s\n", command.name, *form.args ? " " : "", form.args, form.help);
    }
  return code;
}

}  // namespace vvhost::cli
