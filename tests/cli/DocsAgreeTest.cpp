// SPDX-License-Identifier: MIT
// The options of tsc-fit and tsc-sweep are listed three times: in the
// --help text, in the man page and in the program's page under docs/.  The
// help is what the program really takes; the man page's OPTIONS and the
// docs page must describe every option it names, and the man page must
// describe none it does not take.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

struct TProgram {
    const char* name;
    const char* binary;
    const char* manPage;
    const char* docsPage;
};

const TProgram kPrograms[] = {
    {"tsc-fit", TSC_FIT_BINARY, TSC_FIT_MAN_PAGE, TSC_DOCS_DIR "/tsc-fit.md"},
    {"tsc-sweep", TSC_SWEEP_BINARY, TSC_SWEEP_MAN_PAGE, TSC_DOCS_DIR "/tsc-sweep.md"},
};

std::string ReadText(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string HelpOf(const char* binary)
{
    std::FILE* pipe = popen((std::string("LC_ALL=C ") + binary + " --help 2>&1").c_str(), "r");
    EXPECT_NE(pipe, nullptr) << binary;
    if (pipe == nullptr)
        return {};
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << binary;
    return out;
}

// roff as a reader sees it: \- is a hyphen, font changes (\fB, \fI, \fR,
// \fP) and the zero-width \& are nothing.
std::string RoffText(const std::string& roff)
{
    std::string text;
    for (std::size_t i = 0; i < roff.size(); ++i) {
        if (roff[i] == '\\' && i + 1 < roff.size()) {
            const char next = roff[i + 1];
            if (next == '-') {
                text += '-';
                ++i;
                continue;
            }
            if (next == '&') {
                ++i;
                continue;
            }
            if (next == 'f' && i + 2 < roff.size()) {
                i += 2;
                continue;
            }
        }
        text += roff[i];
    }
    return text;
}

// The man page's OPTIONS section, up to the next section.
std::string OptionsSection(const std::string& page)
{
    const std::size_t from = page.find("\n.SH OPTIONS\n");
    if (from == std::string::npos)
        return {};
    const std::size_t to = page.find("\n.SH ", from + 1);
    return page.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-'; }

// The options a text names: words that begin with "--", and "-h".  The
// general form "--name=value" names no option, nor does "--" alone.
std::set<std::string> OptionsNamed(const std::string& text)
{
    std::set<std::string> options;
    for (std::size_t at = text.find('-'); at != std::string::npos; at = text.find('-', at + 1)) {
        if (at > 0 && IsNameChar(text[at - 1]))
            continue;
        std::size_t end = at;
        while (end < text.size() && IsNameChar(text[end]))
            ++end;
        std::string word = text.substr(at, end - at);
        while (!word.empty() && word.back() == '-')
            word.pop_back();
        const bool option = (word.size() > 2 && word.compare(0, 2, "--") == 0 &&
                             std::isalpha(static_cast<unsigned char>(word[2])) != 0) ||
                            word == "-h";
        if (option && (end >= text.size() || text[end] != '='))
            options.insert(word);
        at = end - 1;
    }
    return options;
}

} // namespace

TEST(DocsAgree, ReadsTheOptionsOfAText)
{
    // Whole words only: --peak is not named by --peaks, nor --record by
    // --subtract-record.
    const struct {
        const char* text;
        std::set<std::string> options;
    } cases[] = {
        {"[--peaks K|auto] [--subtract-record M] -h, --help", {"--peaks", "--subtract-record", "-h", "--help"}},
        {"exp(-E/kT), 1e-6, (b-1), T - To", {}},
        {"Options take the form --name=value; '--' ends them", {}},
        {"`--heating-rate B`, see --heating-rates.", {"--heating-rate", "--heating-rates"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OptionsNamed(c.text), c.options) << c.text;
    EXPECT_EQ(OptionsNamed(RoffText(".BI \\-\\-heating\\-rate \" B\"\n.BR \\-h \", \" \\fB\\-\\-help\\fR")),
              (std::set<std::string>{"--heating-rate", "-h", "--help"}));
}

TEST(DocsAgree, TheManPageAndTheDocsDescribeEveryOptionOfTheHelp)
{
    for (const TProgram& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const std::set<std::string> help = OptionsNamed(HelpOf(p.binary));
        EXPECT_EQ(help.count("--help"), 1u);
        const std::set<std::string> man = OptionsNamed(OptionsSection(RoffText(ReadText(p.manPage))));
        const std::set<std::string> docs = OptionsNamed(ReadText(p.docsPage));
        for (const std::string& option : help) {
            EXPECT_EQ(man.count(option), 1u) << option << " is not in the OPTIONS of " << p.manPage;
            EXPECT_EQ(docs.count(option), 1u) << option << " is not in " << p.docsPage;
        }
    }
}

TEST(DocsAgree, TheManPageDescribesNoOptionTheProgramLacks)
{
    for (const TProgram& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const std::set<std::string> help = OptionsNamed(HelpOf(p.binary));
        const std::set<std::string> man = OptionsNamed(OptionsSection(RoffText(ReadText(p.manPage))));
        EXPECT_FALSE(man.empty()) << p.manPage << " has no OPTIONS";
        for (const std::string& option : man)
            EXPECT_EQ(help.count(option), 1u) << option << " of " << p.manPage << " is not in the help";
    }
}
