// SPDX-License-Identifier: MIT
#include "model/TscSweep.h"

#include <cmath>

#include "model/CheckedMath.h"
#include "model/EscapeIntegral.h"
#include "model/ExponentialIntegral.h"
#include "model/TscErrors.h"

namespace tsc {

using checked::Div;
using checked::Mul;
using checked::Sub;

namespace {

// exp(x) rounds to 0 for every x below this (exp(-745.2) < 2^-1075).
constexpr double kExpUnderflow = -745.2;

// Refuse, before any sample, a run that a literal loop could never finish:
// temperatures where T + 1 == T, and integrals of unbounded slices.
void CheckTemperatures(const TTscParameters& p)
{
    if (p.To <= p.Tend && (p.To < -kLargestSteppedTemperature || p.Tend >= kLargestSteppedTemperature))
        throw ESweepLimit("温度の範囲が大きすぎます: 1 K 刻みで進める温度は絶対値 "
                          "9007199254740992 K (2^53) 未満でなければなりません");
}

// How far the samples reach above To, as the sweep steps T += 1: Tend - To
// rounded down to whole kelvins, but where To + 1 rounds down onto Tend
// (To = 1.0000000000000002, Tend = 2) a second sample less than 1 K above
// the first, which the slices must reach too.
double SampledSpan(const TTscParameters& p)
{
    const double span = std::floor(p.Tend - p.To);
    if (span == 0 && p.To + 1 <= p.Tend)
        return p.Tend - p.To;
    return span;
}

void CheckSlices(const TTscParameters& p, double h)
{
    if (!(p.To <= p.Tend))
        return; // no sample at all
    const double span = SampledSpan(p);
    if (span > 0 && span / std::fabs(h) > kMaxSlicesPerRun)
        throw ESweepLimit("積分精度 n が大きすぎます: 積分の刻みは 1 回の計算で "
                          "1E8 個までです (h = (Tend - To) / n が細かすぎます)");
}

} // namespace

double TscSampleCount(const TTscParameters& p)
{
    if (!(p.To <= p.Tend))
        return 0;
    const double span = SampledSpan(p);
    return span > 0 && span < 1 ? 2 : span + 1;
}

namespace {

// The samples of a run, given how the integral term and E / (k T) are formed
// at each temperature (termsAt(T, rate), called with rising T; rate is Vt / B
// once the first current has formed it, else NaN), and how a current formed
// in checked double arithmetic may be refined (refine(T, I)).
template <class TermsAt, class Refine>
TTscPeak Sweep(const TTscParameters& p, double I0, const TTscSink& sink, TermsAt termsAt, Refine refine)
{
    TTscPeak peak;
    double rate = 0; // Vt / B in 1/K, formed with the first current
    bool haveRate = false;

    // T is stepped by double addition, never rounded: a fractional To gives
    // To + 1, To + 2, ...; CheckTemperatures has made sure that T + 1 > T.
    // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter)
    for (double T = p.To; T <= p.Tend; T += 1) {
        const TEscapeIntegral::TTerms terms = termsAt(T, haveRate ? rate : std::nan(""));
        const double F = terms.F;
        const double escape = terms.escape;
        if (!haveRate) [[unlikely]] {
            rate = Div(p.Vt, p.B);
            haveRate = true;
        }
        // Above the double range the exponential carries on as INF; below
        // it gives 0, which the shortcut returns without the slow path of exp.
        struct TCurrent {
            double I;
            bool finite;
        };
        const double checkedI = Evaluate([&](auto ops) {
                                    const double x = ops.Sub(-escape, ops.Mul(rate, F));
                                    const double e = x < kExpUnderflow ? 0.0 : std::exp(x);
                                    const double current = ops.Mul(ops.Mul(e, I0), 1e9);
                                    return TCurrent{current, ops.Finite(x, e, current)};
                                }).I;
        const double I = refine(T, checkedI);
        if (I > peak.Imax) {
            peak.Imax = I;
            peak.Tmax = T;
        }
        sink(TTscSample{T, I}, peak);
    }
    return peak;
}

} // namespace

TTscPeak RunTscSweep(const TTscParameters& parameters, const TTscSink& sink)
{
    return RunTscSweep(parameters, sink, TTscIntegral::Trapezoid);
}

TTscPeak RunTscSweep(const TTscParameters& parameters, const TTscSink& sink, TTscIntegral integral)
{
    const double E = Mul(parameters.Et, kElementaryCharge);
    const double N = Mul(parameters.Nt, 1e4);
    const double A = Mul(parameters.S, 1e-6);
    const double I0 = Mul(Mul(Mul(kElementaryCharge, A), N), parameters.Vt);

    if (integral == TTscIntegral::Trapezoid) {
        const double h = Div(Sub(parameters.Tend, parameters.To), parameters.n);
        CheckTemperatures(parameters);
        CheckSlices(parameters, h);
        TEscapeIntegral slices(E, parameters.To, h);
        const bool boundedIntegrand = E >= 0 && h > 0; // then 0 <= f <= 1 for T > 0
        return Sweep(
            parameters, I0, sink,
            [&](double T, double rate) {
                const double escape = slices.LaySlicesTo(T);
                // Past the peak the traps are empty and the current underflows.
                // When it must, whatever the partial slice adds (at most |h|, and
                // only lowering the exponent), that slice and its exponential are
                // skipped: the full slices alone give the same current, 0.
                if (boundedIntegrand && rate > 0 && T > 0) {
                    const double G = slices.FullSlices();
                    const double lowest = -escape - rate * (G + slices.Spacing());
                    if (std::isfinite(lowest) && -escape - rate * G < kExpUnderflow)
                        return TEscapeIntegral::TTerms{G, escape};
                }
                return TEscapeIntegral::TTerms{slices.Complete(T, escape), escape};
            },
            [](double, double I) { return I; });
    }

    // The closed form needs no slices, hence no n.
    CheckTemperatures(parameters);
    const double a = Div(E, kBoltzmann); // K
    if (parameters.To <= parameters.Tend && !(parameters.To > 0 && a >= 0))
        throw Exception("厳密積分は To > 0 K かつ Et >= 0 でのみ計算できます "
                        "(the exact integral needs To > 0 K and Et >= 0)");
    // a in long double: F's relative error is a / T times a's, and the
    // current's exponent multiplies F by Vt / B.
    const TExactEscapeIntegral exact(static_cast<long double>(E) / kBoltzmann, parameters.To);
    long double F = 0; // F(T) of the latest sample, to the long double's precision
    return Sweep(
        parameters, I0, sink,
        [&](double T, double) {
            F = exact.AtLong(T);
            return TEscapeIntegral::TTerms{static_cast<double>(F), TEscapeIntegral::Escape(E, T)};
        },
        [&](double T, double I) {
            // The checked double current has settled every failure and every
            // INF or 0; a normal current is formed again with the exponent in
            // long double, whose rounding in double would cost up to
            // |exponent| units in the last place.
            if (!(I > 0) || !std::isfinite(I))
                return I;
            const long double exponent = -(static_cast<long double>(E) / (static_cast<long double>(kBoltzmann) * T)) -
                                         static_cast<long double>(parameters.Vt) / parameters.B * F;
            return static_cast<double>(std::exp(exponent) * I0 * 1e9L);
        });
}

double TscIntegralTerm(const TTscParameters& p, TTscIntegral integral, double T)
{
    const double E = Mul(p.Et, kElementaryCharge);
    if (integral == TTscIntegral::Exact)
        return TExactEscapeIntegral(static_cast<long double>(E) / kBoltzmann, p.To).At(T);
    return TEscapeIntegral(E, p.To, Div(Sub(p.Tend, p.To), p.n)).At(T).F;
}

} // namespace tsc
