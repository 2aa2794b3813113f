#pragma once
// The subcommands of lritrx. Each takes the arguments after its name and
// returns the exit status; argument errors are thrown as UsageError.
#include <string>
#include <vector>

namespace lritrx {

using Args = std::vector<std::string>;

int RunReceive(const Args& args);
int RunDemod(const Args& args);
int RunSimulate(const Args& args);
int RunDemo(const Args& args);
int RunRender(const Args& args);
int RunInfo(const Args& args);
int RunProducts(const Args& args);

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // unreadable input, unwritable output, files missing
constexpr int kExitUsage = 2;

}  // namespace lritrx
