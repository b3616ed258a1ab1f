// SPDX-License-Identifier: MIT
// How well and how fast the deconvolution does on the stress set
// (StressSet.h): every curve is deconvolved with the automatic peak count
// and with the right count given (kinetics as drawn, background auto), and
// the figures are printed per category beside what they should reach.
//
//   build/bench/fit_stress                  100 curves, 10 x 100 random starts,
//                                           one thread (about 10 minutes)
//   build/bench/fit_stress --threads 2      the same, two curves at a time
//   build/bench/fit_stress --cases 300      the whole set (half an hour)
//   build/bench/fit_stress --quick          30 curves, 5 x 20 random starts
//   build/bench/fit_stress --only poisson-close --csv out.csv
//
// Options: --cases N, --seed S, --threads T, --only LABEL (a category such
// as clean-wide, a tag: first, general, bg, flat, exact, jitter, whole, or
// one curve: case:46),
// --random-starts N and --subset M (M curves, each fitted from N random
// starts, to see whether the given-count fit found the best minimum; N = 0
// skips it), --csv OUT (one row per curve, to diff runs), --quick.  It is a
// measurement: it exits 0 whatever it finds, 2 for bad arguments.  The
// figures go to standard output; Ceres writes its own reports of failed
// model evaluations to standard error (2>/dev/null to drop them).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "fit/KineticModel.h"
#include "fit/Deconvolution.h"
#include "fit/FitReport.h"
#include "fit/GlowFit.h"
#include "bench/StressSet.h"

using namespace tsc;

namespace {

constexpr double kBoltzmannEv = 8.617333262e-5; // eV/K

// What counts as recovered, and the random starts' spread.
constexpr double kCleanFom = 0.1;         // %, noise-free curves
constexpr double kNoisyFomExcess = 0.5;   // FOM points above the true parameters' FOM
constexpr double kEnergyTolerance = 1;    // %, for every peak above ...
constexpr double kSignificantPeak = 0.05; // ... this share of the largest true peak
constexpr double kBestStartFactor = 1.02; // the given-count FOM against the best random start
constexpr double kFomFloor = 1e-3;        // %, below which two FOMs are both exact fits
constexpr double kLowestStartRatio = 10;  // Et / kTm of a random start, the range the
constexpr double kHighestStartRatio = 50; // deconvolution accepts for a trap level

struct TSettings {
    // A curve takes 5 s on average (up to a minute) with both fits, so the
    // default run is a third of the set and ten curves from random starts.
    int cases = 100;
    std::uint64_t seed = 1;
    int threads = 1;
    std::string only;
    int randomStarts = 100;
    int subset = 10;
    std::string csv;
};

struct TOutcome {
    const TStressCase* c = nullptr;
    int found = 0;                                    // peaks of the automatic choice
    double fom = NAN, fomGiven = NAN, trueFom = NAN;  // %
    double energyError = NAN, energyErrorGiven = NAN; // %, INFINITY: a significant peak unmatched
    // Significant true peaks matched, and how many of their true energies
    // lie within one standard error of the fitted one (about 68 % where
    // the standard errors are honest).
    int matched = 0, covered = 0, matchedGiven = 0, coveredGiven = 0;
    double msAuto = 0, msGiven = 0;
    std::string error; // what Deconvolve threw
    double bestRandomFom = NAN;
    bool randomStarted = false;
};

bool Clean(const TOutcome& o) { return o.c->truth.noise == TStressNoise::None; }
int TrueCount(const TOutcome& o) { return static_cast<int>(o.c->truth.Count()); }
bool CountRight(const TOutcome& o) { return o.error.empty() && o.found == TrueCount(o); }
bool CountWithinOne(const TOutcome& o) { return o.error.empty() && std::abs(o.found - TrueCount(o)) <= 1; }
bool FomGood(const TOutcome& o, double fom) { return Clean(o) ? fom <= kCleanFom : fom <= o.trueFom + kNoisyFomExcess; }
bool EnergiesGood(double error) { return error <= kEnergyTolerance; }
bool GivenNearBest(const TOutcome& o) { return o.fomGiven <= kBestStartFactor * o.bestRandomFom + kFomFloor; }

std::string Status(const TOutcome& o)
{
    if (!o.error.empty())
        return "error";
    std::string status;
    const auto add = [&](const char* what) {
        if (!status.empty())
            status += '+';
        status += what;
    };
    if (!CountRight(o))
        add("count");
    if (!FomGood(o, o.fom))
        add("fom");
    if (Clean(o) && !EnergiesGood(o.energyError))
        add("energy");
    return status.empty() ? "ok" : status;
}

// Each true peak's fitted peak (an index into `fitted`, -1 where none is
// left): matched by Tm, nearest pairs first, each fitted peak used once.
std::vector<int> MatchByTm(const TStressTruth& truth, const std::vector<TFitPeak>& fitted)
{
    struct TPair {
        double distance;
        std::size_t truePeak, fittedPeak;
    };
    std::vector<TPair> pairs;
    for (std::size_t i = 0; i < truth.peaks.size(); ++i)
        for (std::size_t j = 0; j < fitted.size(); ++j)
            pairs.push_back({std::fabs(truth.peaks[i].Tm - fitted[j].Tm), i, j});
    std::sort(pairs.begin(), pairs.end(), [](const TPair& a, const TPair& b) { return a.distance < b.distance; });
    std::vector<int> match(truth.peaks.size(), -1);
    std::vector<bool> used(fitted.size(), false);
    for (const TPair& p : pairs)
        if (match[p.truePeak] < 0 && !used[p.fittedPeak]) {
            match[p.truePeak] = static_cast<int>(p.fittedPeak);
            used[p.fittedPeak] = true;
        }
    return match;
}

bool Significant(const TStressTruth& truth, std::size_t i)
{
    double largest = 0;
    for (const TPeakForm& p : truth.peaks)
        largest = std::max(largest, p.Im);
    return truth.peaks[i].Im >= kSignificantPeak * largest;
}

// The largest relative energy error (%) over the true peaks above 5 % of
// the largest, each matched to a fitted peak (MatchByTm).
double EnergyError(const TStressTruth& truth, const std::vector<TFitPeak>& fitted)
{
    const std::vector<int> match = MatchByTm(truth, fitted);
    double worst = 0;
    for (std::size_t i = 0; i < truth.peaks.size(); ++i) {
        if (!Significant(truth, i))
            continue;
        if (match[i] < 0)
            return INFINITY;
        const double Et = truth.peaks[i].Et;
        worst = std::max(worst, 100 * std::fabs(fitted[static_cast<std::size_t>(match[i])].Et - Et) / Et);
    }
    return worst;
}

// Counts the significant true peaks with a fitted match and a standard
// error, and those whose true energy lies within one standard error.
void Coverage(const TStressTruth& truth, const std::vector<TFitPeak>& fitted, int& matched, int& covered)
{
    const std::vector<int> match = MatchByTm(truth, fitted);
    for (std::size_t i = 0; i < truth.peaks.size(); ++i) {
        if (!Significant(truth, i) || match[i] < 0)
            continue;
        const TFitPeak& p = fitted[static_cast<std::size_t>(match[i])];
        if (!(p.EtError > 0))
            continue;
        ++matched;
        covered += std::fabs(p.Et - truth.peaks[i].Et) <= p.EtError ? 1 : 0;
    }
}

// The FOM of the drawn levels and background against the curve as recorded.
double TrueFom(const TStressCase& c) { return FigureOfMerit(c.curve.I, TrueSignal(c.truth, c.curve.T)); }

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void MeasureCase(const TStressCase& c, TOutcome& o)
{
    o.c = &c;
    o.trueFom = TrueFom(c);
    TDeconvolutionOptions options;
    options.kinetics = c.truth.general ? &GeneralOrder() : &FirstOrder();
    options.background = TBackgroundChoice::Auto;
    options.threads = 1; // curves run in parallel instead (--threads)
    try {
        auto start = std::chrono::steady_clock::now();
        const TDeconvolution automatic = Deconvolve(c.curve, options);
        o.msAuto = Milliseconds(std::chrono::steady_clock::now() - start);
        o.found = static_cast<int>(automatic.fit.peaks.size());
        o.fom = automatic.fit.fom;
        o.energyError = EnergyError(c.truth, automatic.fit.peaks);
        Coverage(c.truth, automatic.fit.peaks, o.matched, o.covered);

        options.peaks = static_cast<int>(c.truth.Count());
        start = std::chrono::steady_clock::now();
        const TDeconvolution given = Deconvolve(c.curve, options);
        o.msGiven = Milliseconds(std::chrono::steady_clock::now() - start);
        o.fomGiven = given.fit.fom;
        o.energyErrorGiven = EnergyError(c.truth, given.fit.peaks);
        Coverage(c.truth, given.fit.peaks, o.matchedGiven, o.coveredGiven);
    } catch (const std::exception& e) {
        o.error = e.what();
    }
}

// The best FOM of single fits of the right count from random starting
// peaks anywhere in the data's range: Tm in the measured range, Im up to the
// largest reading, Et / kTm in 10-50, b in [1, 2]; the background and the
// kinetics as the given-count deconvolution has them.
double BestRandomFom(const TStressCase& c, int starts, std::uint64_t seed)
{
    TDeconvolutionOptions options;
    options.kinetics = c.truth.general ? &GeneralOrder() : &FirstOrder();
    options.threads = 1;
    options.peaks = static_cast<int>(c.truth.Count());
    const TDeconvolution given = Deconvolve(c.curve, options);
    const double largest = *std::max_element(c.curve.I.begin(), c.curve.I.end());
    std::mt19937_64 random(seed * 1000003 + static_cast<std::uint64_t>(c.id));
    double best = INFINITY;
    for (int s = 0; s < starts; ++s) {
        TFitStart start{{}, given.fit.kinetics, given.fit.background};
        for (std::size_t k = 0; k < c.truth.Count(); ++k) {
            TFitPeak p;
            p.Tm = c.curve.T.front() + (c.curve.T.back() - c.curve.T.front()) * UniformUnit(random);
            p.Im = largest * (0.05 + 0.95 * UniformUnit(random));
            const double ratio = kLowestStartRatio + (kHighestStartRatio - kLowestStartRatio) * UniformUnit(random);
            p.Et = ratio * kBoltzmannEv * p.Tm;
            p.b = 1 + UniformUnit(random);
            start.peaks.push_back(p);
        }
        const TFitResult fit = FitGlowCurve(c.curve, start);
        if (fit.usable)
            best = std::min(best, fit.fom);
    }
    return best;
}

// job(i) for i in [0, count), over `threads` threads taking the next index.
void RunParallel(std::size_t count, int threads, const std::function<void(std::size_t)>& job)
{
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            job(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
}

double Share(const std::vector<const TOutcome*>& rows, const std::function<bool(const TOutcome&)>& test)
{
    if (rows.empty())
        return NAN;
    std::size_t n = 0;
    for (const TOutcome* o : rows)
        n += test(*o) ? 1 : 0;
    return 100.0 * static_cast<double>(n) / static_cast<double>(rows.size());
}

// The q-quantile (nearest rank) of the values.
double Quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::vector<double> Column(const std::vector<const TOutcome*>& rows, const std::function<double(const TOutcome&)>& f)
{
    std::vector<double> values;
    for (const TOutcome* o : rows)
        if (o->error.empty())
            values.push_back(f(*o));
    return values;
}

std::vector<const TOutcome*> Select(const std::vector<TOutcome>& outcomes,
                                    const std::function<bool(const TOutcome&)>& keep)
{
    std::vector<const TOutcome*> rows;
    for (const TOutcome& o : outcomes)
        if (keep(o))
            rows.push_back(&o);
    return rows;
}

void PrintCategoryRow(const std::string& name, const std::vector<const TOutcome*>& rows)
{
    if (rows.empty())
        return;
    std::printf("%-14s %5zu %7.1f %7.1f %9.3g %7.1f %7.1f %7.1f %8.1f %8.1f %5.0f\n", name.c_str(), rows.size(),
                Share(rows, CountRight), Share(rows, CountWithinOne),
                Quantile(Column(rows, [](const TOutcome& o) { return o.fom; }), 0.5),
                Share(rows, [](const TOutcome& o) { return FomGood(o, o.fom); }),
                Share(rows, [](const TOutcome& o) { return FomGood(o, o.fomGiven); }),
                Share(rows, [](const TOutcome& o) { return EnergiesGood(o.energyErrorGiven); }),
                Quantile(Column(rows, [](const TOutcome& o) { return o.msAuto; }), 0.5),
                Quantile(Column(rows, [](const TOutcome& o) { return o.msGiven; }), 0.5),
                Share(rows, [](const TOutcome& o) { return !o.error.empty(); }) * static_cast<double>(rows.size()) /
                    100);
}

void PrintCategoryTable(const std::vector<TOutcome>& outcomes)
{
    std::printf("\nPer category (%% of curves; FOM ok: <= %.1f %% noise-free, <= true FOM + %.1f noisy; "
                "E ok: every peak above %.0f %% within %.0f %%, given count)\n",
                kCleanFom, kNoisyFomExcess, 100 * kSignificantPeak, kEnergyTolerance);
    std::printf("%-14s %5s %7s %7s %9s %7s %7s %7s %8s %8s %5s\n", "category", "cases", "count", "+-1", "FOM med",
                "FOM ok", "given", "E ok", "auto ms", "given ms", "errs");
    for (const char* category :
         {"clean-wide", "clean-close", "poisson-wide", "poisson-close", "gauss-wide", "gauss-close"})
        PrintCategoryRow(category, Select(outcomes, [&](const TOutcome& o) { return o.c->category == category; }));
    for (const char* tag : {"first", "general", "flat", "bg", "exact", "jitter", "whole"})
        PrintCategoryRow(tag, Select(outcomes, [&](const TOutcome& o) { return HasLabel(*o.c, tag); }));
    for (int K = 1; K <= 9; ++K)
        PrintCategoryRow("peaks " + std::to_string(K),
                         Select(outcomes, [&](const TOutcome& o) { return TrueCount(o) == K; }));
    PrintCategoryRow("all", Select(outcomes, [](const TOutcome&) { return true; }));
}

void PrintTarget(const std::string& what, std::size_t n, double measured, const char* unit, const char* target,
                 bool met)
{
    std::printf("  %-52s %5zu %9.1f %-3s %-8s %s\n", what.c_str(), n, measured, unit, target, met ? "met" : "MISSED");
}

void PrintCleanFigures(const std::vector<TOutcome>& outcomes)
{
    const auto rows = Select(outcomes, [](const TOutcome& o) { return o.c->category == "clean-wide"; });
    if (rows.empty())
        return;
    const double count = Share(rows, CountRight);
    const double fom = Share(rows, [](const TOutcome& o) { return FomGood(o, o.fom); });
    const double energy = Share(rows, [](const TOutcome& o) { return EnergiesGood(o.energyError); });
    std::printf("noise-free, neighbours >= 15 K apart (automatic count):\n");
    PrintTarget("count right", rows.size(), count, "%", ">= 98 %", count >= 98);
    PrintTarget("FOM <= 0.1 %", rows.size(), fom, "%", "all", fom >= 100);
    PrintTarget("every energy (peaks > 5 % of largest) within 1 %", rows.size(), energy, "%", "all", energy >= 100);
    const std::vector<double> foms = Column(rows, [](const TOutcome& o) { return o.fom; });
    std::printf("  (FOM median %.3g %%, worst %.3g %%)\n", Quantile(foms, 0.5), Quantile(foms, 1));
}

void PrintNoisyFigures(const std::vector<TOutcome>& outcomes)
{
    const auto rows = Select(outcomes, [](const TOutcome& o) { return !Clean(o); });
    if (rows.empty())
        return;
    const double count = Share(rows, CountRight);
    const double withinOne = Share(rows, CountWithinOne);
    const double fom = Share(rows, [](const TOutcome& o) { return FomGood(o, o.fom); });
    std::printf("noisy (Poisson and Gaussian, automatic count):\n");
    PrintTarget("count right", rows.size(), count, "%", ">= 90 %", count >= 90);
    PrintTarget("count within one", rows.size(), withinOne, "%", ">= 99 %", withinOne >= 99);
    PrintTarget("FOM <= FOM of the true parameters + 0.5", rows.size(), fom, "%", "all", fom >= 100);
    const std::vector<double> excess = Column(rows, [](const TOutcome& o) { return o.fom - o.trueFom; });
    std::printf("  (FOM - true FOM: median %.3g, worst %.3g points)\n", Quantile(excess, 0.5), Quantile(excess, 1));
    int matched = 0, covered = 0, matchedGiven = 0, coveredGiven = 0;
    for (const TOutcome* o : rows) {
        matched += o->matched;
        covered += o->covered;
        matchedGiven += o->matchedGiven;
        coveredGiven += o->coveredGiven;
    }
    const auto share = [](int part, int whole) { return whole > 0 ? 100.0 * part / whole : NAN; };
    const double given = share(coveredGiven, matchedGiven), automatic = share(covered, matched);
    PrintTarget("true Et within one standard error, given count", static_cast<std::size_t>(matchedGiven), given, "%",
                "60-76 %", given >= 60 && given <= 76);
    PrintTarget("true Et within one standard error, automatic count", static_cast<std::size_t>(matched), automatic, "%",
                "60-76 %", automatic >= 60 && automatic <= 76);
}

void PrintRandomStartFigures(const std::vector<TOutcome>& outcomes, int starts, double seconds)
{
    const auto rows = Select(outcomes, [](const TOutcome& o) { return o.randomStarted && o.error.empty(); });
    if (rows.empty())
        return;
    const double share = Share(rows, GivenNearBest);
    std::printf("given the right count, against the best of %d random starts (%.0f s):\n", starts, seconds);
    PrintTarget("FOM <= 1.02 x best random start (+0.001)", rows.size(), share, "%", ">= 98 %", share >= 98);
    for (const TOutcome* o : rows)
        if (!GivenNearBest(*o))
            std::printf("    case %4d %-14s K=%d  FOM given %.4g %%, best random %.4g %%\n", o->c->id,
                        o->c->category.c_str(), TrueCount(*o), o->fomGiven, o->bestRandomFom);
}

void PrintTimeFigures(const std::vector<TOutcome>& outcomes, int threads, double seconds)
{
    const auto rows = Select(outcomes, [](const TOutcome&) { return true; });
    std::printf("time per curve (%d thread%s, %.1f s for all):\n", threads, threads == 1 ? "" : "s", seconds);
    for (const bool automatic : {true, false}) {
        const std::vector<double> ms =
            Column(rows, [&](const TOutcome& o) { return automatic ? o.msAuto : o.msGiven; });
        std::printf("  %-22s median %8.1f ms   95th %8.1f ms   max %8.1f ms\n",
                    automatic ? "automatic count" : "given count", Quantile(ms, 0.5), Quantile(ms, 0.95),
                    Quantile(ms, 1));
    }
    std::vector<const TOutcome*> slowest = rows;
    std::sort(slowest.begin(), slowest.end(),
              [](const TOutcome* a, const TOutcome* b) { return a->msAuto + a->msGiven > b->msAuto + b->msGiven; });
    slowest.resize(std::min<std::size_t>(5, slowest.size()));
    std::printf("  slowest (automatic + given):\n");
    for (const TOutcome* o : slowest) {
        std::string tags;
        for (const std::string& t : o->c->tags) {
            tags += ' ';
            tags += t;
        }
        std::printf("    case %4d %-14s%-20s K=%d N=%4zu  auto %8.1f ms  given %8.1f ms\n", o->c->id,
                    o->c->category.c_str(), tags.c_str(), TrueCount(*o), o->c->curve.T.size(), o->msAuto, o->msGiven);
    }
}

void PrintErrors(const std::vector<TOutcome>& outcomes)
{
    for (const TOutcome& o : outcomes)
        if (!o.error.empty())
            std::printf("  case %4d %-14s threw: %s\n", o.c->id, o.c->category.c_str(), o.error.c_str());
}

void WriteCsv(const std::string& path, const std::vector<TOutcome>& outcomes)
{
    std::ofstream out(path);
    out << "case,category,tags,true_count,found_count,fom,true_fom,max_energy_error_pct,time_auto_ms,"
           "time_given_ms,status,fom_given,max_energy_error_given_pct,best_random_fom\n";
    for (const TOutcome& o : outcomes) {
        std::string tags;
        for (const std::string& t : o.c->tags) {
            if (!tags.empty())
                tags += ' ';
            tags += t;
        }
        char line[512];
        std::snprintf(line, sizeof line, "%d,%s,%s,%d,%d,%.6g,%.6g,%.6g,%.3f,%.3f,%s,%.6g,%.6g,%.6g\n", o.c->id,
                      o.c->category.c_str(), tags.c_str(), TrueCount(o), o.found, o.fom, o.trueFom, o.energyError,
                      o.msAuto, o.msGiven, Status(o).c_str(), o.fomGiven, o.energyErrorGiven, o.bestRandomFom);
        out << line;
    }
}

bool ReadNumber(const char* text, long long low, long long high, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

bool ParseArguments(int argc, char** argv, TSettings& s)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--quick") {
            s.cases = 30;
            s.subset = 5;
            s.randomStarts = 20;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        long long n = 0;
        if (option == "--cases" && ReadNumber(value, 1, 1000000, n))
            s.cases = static_cast<int>(n);
        else if (option == "--seed" && ReadNumber(value, 0, std::numeric_limits<long long>::max(), n))
            s.seed = static_cast<std::uint64_t>(n);
        else if (option == "--threads" && ReadNumber(value, 1, 256, n))
            s.threads = static_cast<int>(n);
        else if (option == "--random-starts" && ReadNumber(value, 0, 100000, n))
            s.randomStarts = static_cast<int>(n);
        else if (option == "--subset" && ReadNumber(value, 0, 1000000, n))
            s.subset = static_cast<int>(n);
        else if (option == "--only")
            s.only = value;
        else if (option == "--csv")
            s.csv = value;
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    TSettings settings;
    if (!ParseArguments(argc, argv, settings)) {
        std::cerr << "usage: fit_stress [--cases N] [--seed S] [--threads T] [--only LABEL] [--random-starts N]\n"
                     "                  [--subset M] [--csv OUT] [--quick]\n";
        return 2;
    }
    std::vector<TStressCase> set = MakeStressSet({settings.cases, settings.seed});
    if (!settings.only.empty())
        std::erase_if(set, [&](const TStressCase& c) { return !HasLabel(c, settings.only); });
    std::printf("fit_stress: %zu curves (seed %llu%s%s), %d thread%s\n", set.size(),
                static_cast<unsigned long long>(settings.seed), settings.only.empty() ? "" : ", only ",
                settings.only.c_str(), settings.threads, settings.threads == 1 ? "" : "s");

    std::vector<TOutcome> outcomes(set.size());
    auto start = std::chrono::steady_clock::now();
    RunParallel(set.size(), settings.threads, [&](std::size_t i) { MeasureCase(set[i], outcomes[i]); });
    const double measureSeconds = Milliseconds(std::chrono::steady_clock::now() - start) / 1000;

    // The subset spread evenly over the set, so that it holds every category.
    std::vector<std::size_t> subset;
    const std::size_t M = std::min<std::size_t>(static_cast<std::size_t>(settings.subset), set.size());
    for (std::size_t j = 0; j < M && settings.randomStarts > 0; ++j)
        subset.push_back(j * set.size() / M);
    start = std::chrono::steady_clock::now();
    RunParallel(subset.size(), settings.threads, [&](std::size_t j) {
        TOutcome& o = outcomes[subset[j]];
        if (!o.error.empty())
            return;
        try {
            o.bestRandomFom = BestRandomFom(set[subset[j]], settings.randomStarts, settings.seed);
            o.randomStarted = true;
        } catch (const std::exception& e) {
            o.error = std::string("random starts: ") + e.what();
        }
    });
    const double randomSeconds = Milliseconds(std::chrono::steady_clock::now() - start) / 1000;

    PrintCategoryTable(outcomes);
    std::printf("\nFigures against their targets (n, measured, target):\n");
    PrintCleanFigures(outcomes);
    PrintNoisyFigures(outcomes);
    PrintRandomStartFigures(outcomes, settings.randomStarts, randomSeconds);
    PrintTimeFigures(outcomes, settings.threads, measureSeconds);
    PrintErrors(outcomes);
    if (!settings.csv.empty())
        WriteCsv(settings.csv, outcomes);
    return 0;
}
