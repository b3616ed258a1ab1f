#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TscSweepCli.h"

namespace {

struct TCliResult {
    int status;
    std::string out;
    std::string err;
};

// Runs the command line in-process with memory streams.
TCliResult Cli(const std::vector<std::string>& args, const char* separator = ".")
{
    char* outData = nullptr;
    char* errData = nullptr;
    std::size_t outSize = 0, errSize = 0;
    std::FILE* out = open_memstream(&outData, &outSize);
    std::FILE* err = open_memstream(&errData, &errSize);
    const int status = RunTscSweepCli(args, out, err, separator);
    std::fclose(out);
    std::fclose(err);
    TCliResult r{status, std::string(outData, outSize), std::string(errData, errSize)};
    std::free(outData);
    std::free(errData);
    return r;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(TscSweepCli, DefaultsAsCsv)
{
    const TCliResult r = Cli({});
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 202u);
    EXPECT_EQ(lines[0], "T,I");
    EXPECT_EQ(lines[1].rfind("200,", 0), 0u);
    EXPECT_EQ(lines[201].rfind("400,", 0), 0u);
    EXPECT_EQ(r.err.rfind("Imax ", 0), 0u);
    EXPECT_NE(r.err.find("Tmax 400 K"), std::string::npos);
}

TEST(TscSweepCli, CsvKeepsTheFullStopLogUsesTheLocaleSeparator)
{
    const std::vector<std::string> csv = Lines(Cli({"--To", "200,5", "--Tend", "201"}, ",").out);
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv[0], "T,I");
    ASSERT_EQ(csv[1].rfind("200.5,", 0), 0u);
    std::string current = csv[1].substr(6);
    ASSERT_NE(current.find('.'), std::string::npos);
    current[current.find('.')] = ',';

    const std::vector<std::string> log = Lines(Cli({"--format", "log", "--To", "200,5", "--Tend", "201"}, ",").out);
    EXPECT_EQ(log, (std::vector<std::string>{current, "200,5"}));
}

TEST(TscSweepCli, FailuresOfTheRun)
{
    struct TCase {
        std::vector<std::string> args;
        std::size_t lines;
        std::string err;
    };
    const TCase cases[] = {
        {{"--Et", "1e8x"}, 0, "'1e8x' は浮動小数点数ではありません.\n"},
        {{"--S", ""}, 0, "'' は浮動小数点数ではありません.\n"},
        {{"--Nt", "1e400"}, 0, "浮動小数点数のオーバーフロー.\n"},
        // The header, then the failure while forming the slice width.
        {{"--n", "0"}, 1, "0 による浮動小数点数除算.\n"},
        // Two samples (header + 2 lines) before 0 K is reached.
        {{"--Et", "0.1", "--To", "-2", "--Tend", "5"}, 3, "0 による浮動小数点数除算.\n"},
    };
    for (const TCase& c : cases) {
        const TCliResult r = Cli(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(Lines(r.out).size(), c.lines) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

// Every kind of bad option value, under either separator: its exit status,
// its exact report, and no output after a failure.
TEST(TscSweepCli, BadValues)
{
    const std::string megabyte = std::string(1 << 20, '9') + "x";
    const std::string notNumber = "' は浮動小数点数ではありません.\n";
    struct TCase {
        std::string option, text;
        const char* separator;
        int status;
        std::string err; // for status 0, the start of the peak line
    };
    const TCase cases[] = {
        {"--Et", "", ".", 1, "'" + notNumber},
        {"--Et", "   ", ".", 1, "'   " + notNumber},
        {"--Et", "\t0.8", ".", 1, "'\t0.8" + notNumber},
        {"--Et", "\xEF\xBC\x90.8", ".", 1, "'\xEF\xBC\x90.8" + notNumber},
        {"--Et", "1,5", ".", 1, "'1,5" + notNumber},
        {"--Et", "1.5", ",", 1, "'1.5" + notNumber},
        {"--Et", "\xFF\xFE", ".", 1, "'\xFF\xFE" + notNumber},
        {"--Et", "1e5000", ".", 1, "'1e5000" + notNumber},
        {"--Nt", "1e400", ".", 1, "浮動小数点数のオーバーフロー.\n"},
        {"--Et", megabyte, ".", 1, "'" + megabyte + notNumber},
        {"--Et", ".", ".", 0, "Imax "},
        {"--Et", ",", ",", 0, "Imax "},
        {"--Et", "1e", ".", 0, "Imax "},
        {"--Et", "1e+", ".", 0, "Imax "},
        {"--Et", "-1e-400", ".", 0, "Imax "},
    };
    for (const TCase& c : cases) {
        const TCliResult r = Cli({c.option, c.text}, c.separator);
        const std::string shown = c.text.size() > 20 ? c.text.substr(0, 20) + "..." : c.text;
        EXPECT_EQ(r.status, c.status) << shown;
        if (c.status == 0) {
            EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << shown;
            EXPECT_EQ(Lines(r.out).size(), 202u) << shown;
        } else {
            EXPECT_TRUE(r.err == c.err) << shown << ": " << r.err.substr(0, 80);
            EXPECT_TRUE(r.out.empty()) << shown;
        }
    }
}

TEST(TscSweepCli, BadCommandLines)
{
    const std::vector<std::string> cases[] = {
        {"--Et"}, {"--Et", "1", "--Et", "2"}, {"--bogus"}, {"--format", "xml"}, {"Et"}, {"--format"},
    };
    for (const auto& args : cases) {
        const TCliResult r = Cli(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("usage: tsc-sweep"), std::string::npos);
    }
}

TEST(TscSweepCli, SummaryLinesAScriptCanRead)
{
    for (const char* integral : {"trapezoid", "exact"}) {
        const TCliResult r = Cli({"--summary", "--Et", "0.5", "--integral", integral});
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> names;
        for (const std::string& line : Lines(r.out)) {
            const std::size_t first = line.find(' '), last = line.rfind(' ');
            ASSERT_NE(first, last) << line;
            names.push_back(line.substr(0, first));
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Imax", "Tmax", "Tm", "Tm_in_range", "T1", "T2", "FWHM",
                                                   "charge_released", "charge_model"}));
        EXPECT_EQ(Lines(r.out)[3], "Tm_in_range yes -");
    }
    // A curve that only rises: no upper half-maximum, the peak condition's
    // root beyond the run.
    const std::vector<std::string> rising = Lines(Cli({"--summary"}).out);
    EXPECT_NE(std::find(rising.begin(), rising.end(), "Tm_in_range no -"), rising.end());
    EXPECT_EQ(std::count_if(rising.begin(), rising.end(), [](const std::string& l) { return l.rfind("T2 ", 0) == 0; }),
              0);
}

TEST(TscSweepCli, SummaryAndIntegralOptionErrors)
{
    EXPECT_EQ(Cli({"--integral", "simpson"}).status, 2);
    EXPECT_EQ(Cli({"--summary", "--format", "csv"}).status, 2);
    EXPECT_EQ(Cli({"--summary", "--summary"}).status, 2);
    const TCliResult atZero = Cli({"--integral", "exact", "--To", "0"});
    EXPECT_EQ(atZero.status, 1);
    EXPECT_NE(atZero.err.find("To > 0"), std::string::npos);
    EXPECT_EQ(Lines(atZero.out), std::vector<std::string>{"T,I"});
}

TEST(TscSweepCli, HelpNamesEveryOptionWithItsUnit)
{
    const TCliResult r = Cli({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* text : {"--Et", "eV", "--Vt", "Hz", "--Nt", "cm^-2", "--To", "--Tend", "--B", "K/s", "--n", "--S",
                             "mm^2", "--format csv", "--format log"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

TEST(TscSweepCli, ManPageDescribesEveryOption)
{
    std::FILE* file = std::fopen(TSC_SWEEP_MAN_PAGE, "r");
    ASSERT_NE(file, nullptr);
    std::string page;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        page.append(buffer, n);
    std::fclose(file);
    // roff writes a hyphen in an option as \-.
    const std::string help = Cli({"--help"}).out;
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        const std::size_t end = help.find_first_of(" ]|\n", at);
        const std::string option = help.substr(at + 2, end - at - 2);
        EXPECT_NE(page.find("\\-\\-" + option), std::string::npos) << option;
    }
}

// The installed binary, end to end.
TEST(TscSweepBinary, RunsWithTheDefaultsAndReportsStatus)
{
    const std::string command = std::string("LC_ALL=C ") + TSC_SWEEP_BINARY + " --Tend 210 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(Lines(out).size(), 12u);

    const std::string bad = std::string(TSC_SWEEP_BINARY) + " --To >/dev/null 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 2);
    const std::string full = std::string(TSC_SWEEP_BINARY) + " >/dev/full 2>/dev/null";
    EXPECT_EQ(WEXITSTATUS(std::system(full.c_str())), 1);
}

} // namespace
