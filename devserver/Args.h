#pragma once
// The dev server's command line: every flag in one place (DescribeArgs), parsed the way the game
// parses its own (engine/cli).

#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "engine/cli/CommandLine.h"

namespace devsrv {

struct Args {
    ServerConfig config;
    std::string store = "devserver.sqlite";  ///< SQLite file or postgresql:// URL
    bool printPort = false;
};

/// The defaults a run starts from: `devserverDir` holds the shipped catalogue and remote document,
/// `mediaDir` the generated media.
Args DefaultArgs(const std::string& devserverDir, const std::string& mediaDir);

/// Every flag of strapgo-devserver, bound to `a`, in the order the help lists them.
void DescribeArgs(eng::cli::CommandLine& line, Args& a);

struct ParsedArgs {
    eng::cli::Outcome outcome = eng::cli::Outcome::Run;
    Args args;
    std::string error;  ///< with UsageError: one line naming the flag
};
/// Parse argv over `defaults`; values that must be checked as a whole (a URL, codes) are checked here too.
ParsedArgs ParseArgs(int argc, const char* const* argv, Args defaults);
ParsedArgs ParseArgs(const std::vector<std::string>& args, Args defaults);
/// Print the help, the version or the usage error a parse asks for; its exit code, or nullopt to run.
std::optional<int> ReportParse(const ParsedArgs& parsed);

}  // namespace devsrv
