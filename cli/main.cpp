// SPDX-License-Identifier: MIT
#include <csignal>
#include <clocale>
#include <unistd.h>

#include "commands/LocaleSeparator.h"
#include "cli/TscSweepCli.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    // Past a file-size limit a write then fails with EFBIG, said and
    // cleaned up, instead of the process being killed half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tsc::RunTscSweepCli(args, stdout, stderr, tsc::LocaleDecimalSeparator(), isatty(STDERR_FILENO) == 1);
}
