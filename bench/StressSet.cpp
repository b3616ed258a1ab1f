// SPDX-License-Identifier: MIT
#include "bench/StressSet.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tsc {

namespace {

constexpr double kBoltzmannEv = 8.617333262e-5; // eV/K

// The draws of one case; the constants say what each range is.
constexpr int kMostPeaks = 9;
constexpr double kLowestTm = 300, kHighestTm = 700;               // K
constexpr double kClosestGap = 8, kWideGap = 15, kWidestGap = 40; // K between neighbouring maxima
constexpr double kSmallestHeight = 1.0 / 30;                      // of the largest peak
constexpr double kLowestRatio = 15, kHighestRatio = 45;           // Et / kTm
constexpr double kLowestEnergy = 0.6, kHighestEnergy = 2.5;       // eV
constexpr double kSlowestHeating = 0.5, kFastestHeating = 10;     // K/s
constexpr double kNarrowestMargin = 1.2, kWidestMargin = 2;       // full widths beyond the outer maxima
constexpr int kFewestPoints = 100, kMostPoints = 2000;
constexpr int kFewestPerKelvin = 2, kMostPerKelvin = 5;                // readings of a whole-kelvin log
constexpr double kSmallestBackground = 0.03, kLargestBackground = 0.5; // of the largest peak
constexpr double kShortestTheta = 15, kLongestTheta = 60;              // K
constexpr double kFewestCounts = 1e2, kMostCounts = 1e5;               // at the maximum
constexpr double kSmallestSigma = 0.003, kLargestSigma = 0.03;         // of the maximum
constexpr double kSmallestScale = 0.01, kLargestScale = 1000;          // the maximum of other curves
constexpr double kJitter = 0.5;                                        // K, either way

// SplitMix64's finaliser: spreads a seed and a case number over 64 bits so
// that neighbouring cases start far apart in the generator's state.
std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

double Uniform(std::mt19937_64& random, double low, double high) { return low + (high - low) * UniformUnit(random); }

double LogUniform(std::mt19937_64& random, double low, double high)
{
    return low * std::exp(std::log(high / low) * UniformUnit(random));
}

// 0 .. n-1
int UniformIndex(std::mt19937_64& random, int n)
{
    return std::min(n - 1, static_cast<int>(std::floor(UniformUnit(random) * n)));
}

// The full width at half height of a peak: Chen's 2.52 kTm^2/E for first
// order and 3.54 kTm^2/E for second order, linear in b between.
double FullWidth(const TPeakForm& p) { return (2.52 + 1.02 * (p.b - 1)) * kBoltzmannEv * p.Tm * p.Tm / p.Et; }

std::vector<TPeakForm> DrawPeaks(std::mt19937_64& random, bool general, bool wide, int K)
{
    std::vector<double> gaps(static_cast<std::size_t>(K - 1));
    for (double& gap : gaps)
        gap = Uniform(random, wide ? kWideGap : kClosestGap, kWidestGap);
    if (!wide)
        gaps[static_cast<std::size_t>(UniformIndex(random, K - 1))] = Uniform(random, kClosestGap, kWideGap);
    double span = 0;
    for (double gap : gaps)
        span += gap;
    double Tm = Uniform(random, kLowestTm, kHighestTm - span);
    const int largest = UniformIndex(random, K);
    std::vector<TPeakForm> peaks;
    for (int k = 0; k < K; ++k) {
        if (k > 0)
            Tm += gaps[static_cast<std::size_t>(k - 1)];
        const double height = k == largest ? 1 : LogUniform(random, kSmallestHeight, 1);
        const double ratio = Uniform(random, kLowestRatio, kHighestRatio);
        const double Et = std::clamp(ratio * kBoltzmannEv * Tm, kLowestEnergy, kHighestEnergy);
        // b in (1, 2]: 1 - u with u in [0, 1) is never 0.
        const double b = general ? 2 - UniformUnit(random) : 1;
        peaks.push_back({height, Tm, Et, b});
    }
    return peaks;
}

std::string NoiseName(TStressNoise noise)
{
    switch (noise) {
    case TStressNoise::None:
        return "clean";
    case TStressNoise::Poisson:
        return "poisson";
    case TStressNoise::Gaussian:
        return "gauss";
    }
    return "?";
}

std::string RecordingName(TStressRecording recording)
{
    switch (recording) {
    case TStressRecording::Exact:
        return "exact";
    case TStressRecording::Jitter:
        return "jitter";
    case TStressRecording::WholeDegrees:
        return "whole";
    }
    return "?";
}

// Points sorted by recorded temperature, readings at one temperature merged
// into their mean with their count, as the curve reader leaves them.
TMeasuredCurve Recorded(const std::vector<double>& T, const std::vector<double>& I, bool keepCounts)
{
    std::vector<std::size_t> order(T.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return T[a] < T[b]; });
    TMeasuredCurve curve;
    bool merged = false;
    for (std::size_t j = 0; j < order.size();) {
        std::size_t end = j;
        double sum = 0;
        while (end < order.size() && T[order[end]] == T[order[j]])
            sum += I[order[end++]];
        const int count = static_cast<int>(end - j);
        merged = merged || count > 1;
        curve.T.push_back(T[order[j]]);
        curve.I.push_back(sum / count);
        curve.readings.push_back(count);
        j = end;
    }
    if (!merged && !keepCounts)
        curve.readings.clear();
    if (!std::is_sorted(order.begin(), order.end()))
        curve.notes.push_back("The points were put in order of rising temperature.");
    if (merged)
        curve.notes.push_back("Readings at one temperature were merged into their mean.");
    return curve;
}

} // namespace

double UniformUnit(std::mt19937_64& random) { return static_cast<double>(random() >> 11) * 0x1.0p-53; }

double StandardNormal(std::mt19937_64& random)
{
    double x = 0, y = 0, s = 0;
    do {
        x = 2 * UniformUnit(random) - 1;
        y = 2 * UniformUnit(random) - 1;
        s = x * x + y * y;
    } while (s >= 1 || s == 0);
    return x * std::sqrt(-2 * std::log(s) / s);
}

std::int64_t PoissonCount(std::mt19937_64& random, double mean)
{
    if (!(mean > 0))
        return 0;
    if (mean < 10) {
        // Walk up the distribution function until it passes u; the
        // probabilities p(k) = p(k-1) mean / k stay accurate this far.
        const double u = UniformUnit(random);
        double p = std::exp(-mean), F = p;
        std::int64_t k = 0;
        while (u > F && k < 1000) {
            ++k;
            p *= mean / static_cast<double>(k);
            F += p;
        }
        return k;
    }
    // Hoermann (1993), "The transformed rejection method for generating
    // Poisson random variables", Insurance: Mathematics and Economics 12:
    // the hat's constants for this mean, a quick acceptance in the hat's
    // centre, and the exact test elsewhere.
    const double root = std::sqrt(mean);
    const double b = 0.931 + 2.53 * root;
    const double a = -0.059 + 0.02483 * b;
    const double inverseAlpha = 1.1239 + 1.1328 / (b - 3.4);
    const double vr = 0.9277 - 3.6224 / (b - 2);
    const double logMean = std::log(mean);
    for (;;) {
        const double u = UniformUnit(random) - 0.5;
        const double v = UniformUnit(random);
        const double us = 0.5 - std::fabs(u);
        if (us <= 0)
            continue;
        const double k = std::floor((2 * a / us + b) * u + mean + 0.43);
        if (us >= 0.07 && v <= vr)
            return static_cast<std::int64_t>(k);
        if (k < 0 || (us < 0.013 && v > us))
            continue;
        if (std::log(v) + std::log(inverseAlpha) - std::log(a / (us * us) + b) <=
            -mean + k * logMean - std::lgamma(k + 1))
            return static_cast<std::int64_t>(k);
    }
}

std::vector<double> TrueSignal(const TStressTruth& truth, const std::vector<double>& T)
{
    std::vector<TTrapLevel> levels;
    for (const TPeakForm& p : truth.peaks) {
        const std::optional<TTrapLevel> level = LevelFromPeak(p, truth.heating);
        if (!level)
            throw std::logic_error("a drawn peak has no trap level");
        levels.push_back(*level);
    }
    std::vector<double> I;
    TscCurrents(levels, truth.heating, T, I);
    if (truth.backgroundA > 0)
        for (std::size_t i = 0; i < T.size(); ++i)
            I[i] += truth.backgroundA *
                    std::exp((T[i] - truth.Tlast) * truth.Tlast / T[i] / truth.backgroundTheta); // Wien's law
    return I;
}

TStressCase MakeStressCase(std::uint64_t seed, int id)
{
    std::mt19937_64 random(Mix(seed ^ Mix(static_cast<std::uint64_t>(id))));
    TStressCase c;
    c.id = id;
    TStressTruth& t = c.truth;
    // The noise kinds take turns, so that every part of the set has a third of each.
    t.noise = static_cast<TStressNoise>(id % 3);
    const int K = 1 + UniformIndex(random, kMostPeaks);
    t.general = UniformUnit(random) < 0.5;
    const bool wide = K == 1 || UniformUnit(random) < 0.5;
    t.peaks = DrawPeaks(random, t.general, wide, K);
    for (std::size_t k = 1; k < t.peaks.size(); ++k) {
        const double gap = t.peaks[k].Tm - t.peaks[k - 1].Tm;
        t.smallestGap = k == 1 ? gap : std::min(t.smallestGap, gap);
    }
    t.heating.B = LogUniform(random, kSlowestHeating, kFastestHeating);
    const double recordingDraw = UniformUnit(random);
    t.recording = recordingDraw < 0.1   ? TStressRecording::Jitter
                  : recordingDraw < 0.2 ? TStressRecording::WholeDegrees
                                        : TStressRecording::Exact;

    // How far each peak reaches below the first maximum and above the last.
    double below = 0, above = 0;
    for (const TPeakForm& p : t.peaks) {
        below = std::max(below, FullWidth(p) - (p.Tm - t.peaks.front().Tm));
        above = std::max(above, FullWidth(p) - (t.peaks.back().Tm - p.Tm));
    }
    const double To = std::max(50.0, t.peaks.front().Tm - Uniform(random, kNarrowestMargin, kWidestMargin) * below);
    const double Tend = t.peaks.back().Tm + Uniform(random, kNarrowestMargin, kWidestMargin) * above;
    std::vector<double> T;
    if (t.recording == TStressRecording::WholeDegrees) {
        const int perKelvin = kFewestPerKelvin + UniformIndex(random, kMostPerKelvin - kFewestPerKelvin + 1);
        const auto n = static_cast<std::size_t>(std::floor((Tend - To) * perKelvin)) + 1;
        for (std::size_t i = 0; i < n; ++i)
            T.push_back(To + static_cast<double>(i) / perKelvin);
    } else {
        const int n = kFewestPoints + UniformIndex(random, kMostPoints - kFewestPoints + 1);
        for (int i = 0; i < n; ++i)
            T.push_back(To + (Tend - To) * i / (n - 1));
    }
    t.rawPoints = T.size();
    t.heating.To = T.front();
    t.Tlast = T.back();

    if (UniformUnit(random) < 0.5) {
        t.backgroundA = LogUniform(random, kSmallestBackground, kLargestBackground);
        t.backgroundTheta = Uniform(random, kShortestTheta, kLongestTheta);
    }
    // Scale the heights and the background so that the noise-free maximum
    // is the drawn count or size.
    std::vector<double> I = TrueSignal(t, T);
    double largest = *std::max_element(I.begin(), I.end());
    switch (t.noise) {
    case TStressNoise::Poisson:
        t.noiseLevel = LogUniform(random, kFewestCounts, kMostCounts);
        break;
    case TStressNoise::Gaussian:
        t.noiseLevel = LogUniform(random, kSmallestSigma, kLargestSigma);
        break;
    case TStressNoise::None:
        break;
    }
    const double target =
        t.noise == TStressNoise::Poisson ? t.noiseLevel : LogUniform(random, kSmallestScale, kLargestScale);
    for (TPeakForm& p : t.peaks)
        p.Im *= target / largest;
    t.backgroundA *= target / largest;
    I = TrueSignal(t, T);
    largest = *std::max_element(I.begin(), I.end());

    for (double& y : I) {
        if (t.noise == TStressNoise::Poisson)
            y = static_cast<double>(PoissonCount(random, y));
        else if (t.noise == TStressNoise::Gaussian)
            y += t.noiseLevel * largest * StandardNormal(random);
    }
    std::vector<double> recorded = T;
    for (double& x : recorded) {
        if (t.recording == TStressRecording::Jitter)
            x += Uniform(random, -kJitter, kJitter);
        else if (t.recording == TStressRecording::WholeDegrees)
            x = std::floor(x + 0.5);
    }
    c.curve = Recorded(recorded, I, t.recording == TStressRecording::WholeDegrees);
    c.curve.wholeCounts = t.noise == TStressNoise::Poisson;

    c.category = NoiseName(t.noise) + (wide ? "-wide" : "-close");
    c.tags = {t.general ? "general" : "first", t.backgroundA > 0 ? "bg" : "flat", RecordingName(t.recording)};
    return c;
}

std::vector<TStressCase> MakeStressSet(const TStressOptions& options)
{
    std::vector<TStressCase> set;
    for (int id = 0; id < options.cases; ++id)
        set.push_back(MakeStressCase(options.seed, id));
    return set;
}

bool HasLabel(const TStressCase& c, const std::string& label)
{
    if (label.starts_with("case:"))
        return label.substr(5) == std::to_string(c.id);
    return c.category == label || std::find(c.tags.begin(), c.tags.end(), label) != c.tags.end();
}

} // namespace tsc
