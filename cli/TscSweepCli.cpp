#include "TscSweepCli.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "NumberText.h"
#include "Summary.h"
#include "TscSweep.h"
#include "WindowCommands.h"

namespace {

struct TOption {
    const char* name;
    double defaultValue; // the window's stored default, whatever the locale
    const char* help;
};

// In the order the window reads its fields.
constexpr std::array<TOption, 8> kOptions{{
    {"--Et", 0.8, "trap activation energy, eV"},
    {"--Vt", 1e8, "escape frequency, Hz"},
    {"--Nt", 1e13, "trap density, cm^-2"},
    {"--To", 200, "start temperature, K"},
    {"--Tend", 400, "end temperature, K"},
    {"--B", 2, "heating rate, K/s"},
    {"--n", 50, "integration precision: slices of the integral from To to Tend"},
    {"--S", 1, "cross-sectional area, mm^2"},
}};

constexpr const char* kUsage =
    "usage: tsc-sweep [--Et X] [--Vt X] [--Nt X] [--To X] [--Tend X] "
    "[--B X] [--n X] [--S X]\n"
    "                 [--format csv|log | --summary] [--integral trapezoid|exact] [--help]\n";

void PrintHelp(std::FILE* out)
{
    std::fputs(kUsage, out);
    std::fputs("\nThermally stimulated current of one trap level (first-order kinetics)\n"
               "under linear heating, sampled every 1 K from To while T <= Tend.\n\n"
               "Options (numbers as the window reads them: spaces, sign, digits, the\n"
               "locale's decimal separator, exponent):\n",
               out);
    for (const TOption& o : kOptions)
        std::fprintf(out, "  %-8s X  %s (default %s)\n", o.name, o.help, FormatNumber(o.defaultValue, ".").c_str());
    std::fputs("  --format csv  header T,I then one line per sample, T in K and I in nA,\n"
               "                with '.' as decimal separator whatever the locale (default)\n"
               "  --format log  the window's log lines: current (nA), then temperature (K),\n"
               "                with the locale's decimal separator\n"
               "  --summary     instead of the samples, the peak analysis as 'name value unit'\n"
               "                lines: Imax (nA), Tmax (K), Tm (K) the root of the first-order\n"
               "                peak condition B E / (k Tm^2) = Vt exp(-E / (k Tm)) and Tm_in_range\n"
               "                (yes or no), T1 and T2 (K) where the current crosses half of\n"
               "                Imax and FWHM = T2 - T1 (K) when it does on both sides,\n"
               "                charge_released (nC), the integral of I dT / B over the\n"
               "                samples, and charge_model (nC), q A N (1 - exp(-(Vt/B) F))\n"
               "  --integral trapezoid  F(T) by the trapezoid rule with precision n (default)\n"
               "  --integral exact      F(T) in closed form through the exponential integral\n"
               "                E2 (needs To > 0 and Et >= 0; n is not used)\n"
               "  --help        this text\n\n"
               "After the samples, one line on standard error gives the peak Imax (nA) and\n"
               "Tmax (K).  Exit status: 0 done; 1 a failure of the run, reported on\n"
               "standard error after every sample before it; 2 a bad command line.\n",
               out);
}

int UsageError(std::FILE* err, const std::string& what)
{
    std::fprintf(err, "tsc-sweep: %s\n%s", what.c_str(), kUsage);
    return 2;
}

// Collects output lines and writes them in large blocks.
class TBufferedOut {
public:
    explicit TBufferedOut(std::FILE* file) : file_(file) { buffer_.reserve(kBlock + 256); }
    ~TBufferedOut() { Flush(); }
    void Line(const std::string& text)
    {
        buffer_ += text;
        buffer_ += '\n';
        if (buffer_.size() >= kBlock)
            Flush();
    }
    void Flush()
    {
        if (!buffer_.empty())
            std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
        buffer_.clear();
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    std::FILE* file_;
    std::string buffer_;
};

} // namespace

int RunTscSweepCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, std::string_view separator)
{
    std::array<const std::string*, kOptions.size()> texts{};
    const std::string* format = nullptr;
    const std::string* integralText = nullptr;
    bool summary = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help") {
            PrintHelp(out);
            return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
        }
        if (arg == "--summary") {
            if (summary)
                return UsageError(err, "option '--summary' given twice");
            summary = true;
            continue;
        }
        const std::string** slot = nullptr;
        for (std::size_t k = 0; k < kOptions.size(); ++k)
            if (arg == kOptions[k].name)
                slot = &texts[k];
        if (arg == "--format")
            slot = &format;
        if (arg == "--integral")
            slot = &integralText;
        if (slot == nullptr)
            return UsageError(err, "unknown option '" + arg + "'");
        if (*slot != nullptr)
            return UsageError(err, "option '" + arg + "' given twice");
        if (i + 1 >= args.size())
            return UsageError(err, "option '" + arg + "' needs a value");
        *slot = &args[++i];
    }
    const bool csv = format == nullptr || *format == "csv";
    if (!csv && *format != "log")
        return UsageError(err, "--format takes csv or log, not '" + *format + "'");
    if (summary && format != nullptr)
        return UsageError(err, "--summary writes no samples: --format does not go with it");
    const bool exact = integralText != nullptr && *integralText == "exact";
    if (integralText != nullptr && !exact && *integralText != "trapezoid")
        return UsageError(err, "--integral takes trapezoid or exact, not '" + *integralText + "'");
    const TTscIntegral integral = exact ? TTscIntegral::Exact : TTscIntegral::Trapezoid;

    TBufferedOut lines(out);
    try {
        std::array<double, kOptions.size()> v{};
        for (std::size_t k = 0; k < kOptions.size(); ++k)
            v[k] = texts[k] != nullptr ? ReadNumber(*texts[k], separator) : kOptions[k].defaultValue;
        const TTscParameters parameters{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};

        if (csv && !summary)
            lines.Line("T,I");
        std::vector<TTscSample> samples; // kept for the summary only
        const TTscPeak peak = RunTscSweep(
            parameters,
            [&](const TTscSample& s, const TTscPeak&) {
                if (summary) {
                    samples.push_back(s);
                } else if (csv) {
                    lines.Line(FormatNumber(s.T, ".") + ',' + FormatNumber(s.I, "."));
                } else {
                    lines.Line(FormatNumber(s.I, separator));
                    lines.Line(FormatNumber(s.T, separator));
                }
            },
            integral);
        if (summary)
            for (const std::string& line : SummaryLines(parameters, integral, samples, peak))
                lines.Line(line);
        lines.Flush();
        if (std::fflush(out) != 0 || std::ferror(out)) {
            std::fprintf(err, "tsc-sweep: writing the samples failed: %s\n", std::strerror(errno));
            return 1;
        }
        std::fprintf(err, "Imax %s nA, Tmax %s K\n", FormatNumber(peak.Imax, separator).c_str(),
                     FormatNumber(peak.Tmax, separator).c_str());
        return 0;
    } catch (const Exception& e) {
        lines.Flush();
        std::fflush(out);
        const std::string report = ExceptionReportText(e.Message()) + '\n';
        std::fwrite(report.data(), 1, report.size(), err);
        return 1;
    }
}
