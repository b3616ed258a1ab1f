#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// tsc-sweep: the sweep without a window.  `args` excludes the program name;
// `separator` is the locale's decimal separator, used to read the option
// values and to write --format log.  Returns the exit status: 0 done, 1 a
// failure of the run (reported on err after every earlier sample), 2 a bad
// command line.
int RunTscSweepCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, std::string_view separator);
