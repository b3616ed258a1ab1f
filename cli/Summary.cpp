#include "Summary.h"

#include "NumberText.h"
#include "PeakAnalysis.h"

namespace {

std::string Line(const char* name, double value, const char* unit)
{
    return std::string(name) + ' ' + FormatNumber(value, ".") + ' ' + unit;
}

} // namespace

std::vector<std::string> SummaryLines(const TTscParameters& p, TTscIntegral integral,
                                      const std::vector<TTscSample>& samples, const TTscPeak& peak)
{
    std::vector<std::string> lines{Line("Imax", peak.Imax, "nA"), Line("Tmax", peak.Tmax, "K")};

    const std::optional<double> Tm = FirstOrderPeakTemperature(p);
    if (Tm) {
        lines.push_back(Line("Tm", *Tm, "K"));
        lines.push_back(std::string("Tm_in_range ") + (*Tm >= p.To && *Tm <= p.Tend ? "yes" : "no") + " -");
    } else {
        lines.push_back("Tm NAN K");
    }

    const THalfMaximum half = HalfMaximum(samples, peak);
    if (half.T1)
        lines.push_back(Line("T1", *half.T1, "K"));
    if (half.T2)
        lines.push_back(Line("T2", *half.T2, "K"));
    if (half.T1 && half.T2)
        lines.push_back(Line("FWHM", *half.T2 - *half.T1, "K"));

    if (!samples.empty()) {
        lines.push_back(Line("charge_released", ReleasedCharge(samples, p.B), "nC"));
        lines.push_back(Line("charge_model", ModelCharge(p, TscIntegralTerm(p, integral, samples.back().T)), "nC"));
    }
    return lines;
}
