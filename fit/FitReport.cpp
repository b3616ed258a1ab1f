// SPDX-License-Identifier: MIT
#include "FitReport.h"

#include <cmath>

#include "NumberText.h"
#include "TrapLevels.h"

namespace {

std::string Line(const std::string& name, double value, const char* unit)
{
    return name + ' ' + FormatNumber(value, ".") + ' ' + unit;
}

} // namespace

double PeakCharge(const TFitPeak& p, const THeating& heating)
{
    const std::optional<TTrapLevel> level = LevelFromPeak({p.Im, p.Tm, p.Et, p.b}, heating);
    return level ? kElementaryCharge * 1e-6 * level->Nt * 1e4 * 1e9 : NAN;
}

std::vector<std::string> FitReportLines(const TMeasuredCurve& curve, const TDeconvolution& result, double heatingRate)
{
    const TFitResult& fit = result.fit;
    std::vector<std::string> lines{
        Line("peaks", static_cast<double>(fit.peaks.size()), "-"),
        "status " + StatusName(fit.status) + " -",
        Line("iterations", fit.iterations, "-"),
        std::string("noise ") + (result.noise.kind == TNoiseKind::Poisson ? "poisson" : "estimated") + " -",
        Line("FOM", fit.fom, "%"),
        Line("R2", fit.r2, "-"),
        Line("chi2_reduced", fit.chi2Reduced, "-"),
        Line("BIC", fit.bic, "-"),
    };
    const THeating heating{curve.T.front(), heatingRate, 1};
    for (std::size_t k = 0; k < fit.peaks.size(); ++k) {
        const TFitPeak& p = fit.peaks[k];
        const std::string name = "peak" + std::to_string(k + 1) + '.';
        lines.push_back(Line(name + "Tm", p.Tm, "K"));
        lines.push_back(Line(name + "Tm_stderr", p.TmError, "K"));
        lines.push_back(Line(name + "Im", p.Im, "I"));
        lines.push_back(Line(name + "Im_stderr", p.ImError, "I"));
        lines.push_back(Line(name + "Et", p.Et, "eV"));
        lines.push_back(Line(name + "Et_stderr", p.EtError, "eV"));
        const std::optional<TTrapLevel> level = LevelFromPeak({p.Im, p.Tm, p.Et, p.b}, heating);
        lines.push_back(Line(name + "Vt", level ? level->Vt : NAN, "Hz"));
        std::string held;
        for (const auto& [hold, what] : {std::pair{p.holdTm, "Tm"}, {p.holdEt, "Et"}, {p.holdB && fit.general, "b"}})
            if (hold) {
                if (!held.empty())
                    held += ',';
                held += what;
            }
        if (!held.empty()) {
            std::string line = name;
            line.append("held ").append(held).append(" -");
            lines.push_back(line);
        }
        if (fit.general) {
            lines.push_back(Line(name + "b", p.b, "-"));
            lines.push_back(Line(name + "b_stderr", p.bError, "-"));
        }
        lines.push_back(Line(name + "charge", PeakCharge(p, heating), "I*s"));
        for (const auto& [peak, why] : result.warnings)
            if (peak == k) {
                std::string line = name;
                line.append("warning ").append(why);
                lines.push_back(line);
            }
    }
    if (fit.background) {
        lines.push_back(Line("background.A", fit.backgroundA, "I"));
        lines.push_back(Line("background.A_stderr", fit.backgroundAError, "I"));
        lines.push_back(Line("background.theta", fit.backgroundTheta, "K"));
        lines.push_back(Line("background.theta_stderr", fit.backgroundThetaError, "K"));
        lines.push_back(Line("background.offset", fit.backgroundOffset, "I"));
        lines.push_back(Line("background.offset_stderr", fit.backgroundOffsetError, "I"));
    }
    return lines;
}

std::string ComponentsCsv(const TMeasuredCurve& curve, const TFitResult& fit)
{
    std::vector<std::vector<double>> peaks;
    for (std::size_t k = 0; k < fit.peaks.size(); ++k)
        peaks.push_back(PeakValues(fit, k, curve.T.front(), curve.T));
    const std::vector<double> background = BackgroundValues(fit, curve.T.back(), curve.T);
    std::string out = "T,measured,fit";
    for (std::size_t k = 1; k <= peaks.size(); ++k)
        out += ",peak" + std::to_string(k);
    out += ",background,residual\n";
    for (std::size_t i = 0; i < curve.T.size(); ++i) {
        out += FormatShortest(curve.T[i]) + ',' + FormatShortest(curve.I[i]) + ',' + FormatShortest(fit.fit[i]);
        for (const std::vector<double>& p : peaks)
            out += ',' + FormatShortest(p[i]);
        out += ',' + FormatShortest(background[i]) + ',' + FormatShortest(curve.I[i] - fit.fit[i]) + '\n';
    }
    return out;
}
