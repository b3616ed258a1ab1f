#include "PeakAnalysis.h"

#include <algorithm>
#include <cmath>

std::optional<double> FirstOrderPeakTemperature(const TTscParameters& p)
{
    const double a = p.Et * kElementaryCharge / kBoltzmann; // E / k, K
    if (!(a > 0 && p.Vt > 0 && p.B > 0))
        return std::nullopt;
    // g(T) = ln(B a / Vt) - 2 ln T + a / T falls strictly for T > 0: one root.
    const double c = std::log(p.B * a / p.Vt);
    const auto g = [&](double T) { return c - 2 * std::log(T) + a / T; };
    const auto slope = [&](double T) { return -2 / T - a / (T * T); };
    // Start where a / T = ln(Vt T^2 / (B a)) with T = a / 30, a usual ratio.
    double T = a / std::max(1.0, std::log(p.Vt * (a / 30) * (a / 30) / (p.B * a)));
    for (int i = 0; i < 100; ++i) {
        double next = T - g(T) / slope(T);
        if (!(next > 0))
            next = T / 2; // keep to positive temperatures
        if (std::fabs(next - T) <= 1e-13 * T)
            return next;
        T = next;
    }
    return std::nullopt;
}

THalfMaximum HalfMaximum(const std::vector<TTscSample>& samples, const TTscPeak& peak)
{
    THalfMaximum half;
    if (!(peak.Imax > 0) || !std::isfinite(peak.Imax))
        return half;
    std::size_t top = 0;
    while (top < samples.size() && samples[top].T != peak.Tmax)
        ++top;
    if (top == samples.size())
        return half;
    const double level = peak.Imax / 2;
    const auto cross = [&](const TTscSample& a, const TTscSample& b) {
        return a.T + (level - a.I) / (b.I - a.I) * (b.T - a.T);
    };
    for (std::size_t i = top; i > 0; --i)
        if (samples[i - 1].I <= level) {
            half.T1 = cross(samples[i - 1], samples[i]);
            break;
        }
    for (std::size_t i = top + 1; i < samples.size(); ++i)
        if (samples[i].I <= level) {
            half.T2 = cross(samples[i - 1], samples[i]);
            break;
        }
    return half;
}

double ReleasedCharge(const std::vector<TTscSample>& samples, double B)
{
    const std::size_t n = samples.size();
    if (n < 2)
        return 0;
    const double h = (samples.back().T - samples.front().T) / static_cast<double>(n - 1);
    const auto I = [&](std::size_t i) { return samples[i].I; };
    double sum = 0;
    std::size_t end = n - 1; // the last sample, and the number of intervals
    if (end == 1)
        return h * (I(0) + I(1)) / 2 / B;
    if (end % 2 == 1) { // the last three intervals by the 3/8 rule
        sum += 3 * h / 8 * (I(end - 3) + 3 * I(end - 2) + 3 * I(end - 1) + I(end));
        end -= 3;
    }
    for (std::size_t i = 0; i + 2 <= end; i += 2)
        sum += h / 3 * (I(i) + 4 * I(i + 1) + I(i + 2));
    return sum / B;
}

double ModelCharge(const TTscParameters& p, double F)
{
    const double qAN = kElementaryCharge * (p.S * 1e-6) * (p.Nt * 1e4); // C
    return qAN * -std::expm1(-(p.Vt / p.B) * F) * 1e9;
}
