// SPDX-License-Identifier: MIT
#include <clocale>

#include "LocaleSeparator.h"
#include "TscFitCli.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    const std::vector<std::string> args(argv + 1, argv + argc);
    return RunTscFitCli(args, stdout, stderr, LocaleDecimalSeparator());
}
