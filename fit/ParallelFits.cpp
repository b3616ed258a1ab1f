// SPDX-License-Identifier: MIT
#include "fit/ParallelFits.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace tsc {

std::vector<TCurveFitOutcome> FitCurves(const std::vector<const TMeasuredCurve*>& curves, const TFitOne& fit,
                                        int threads, const std::function<void(std::size_t, std::size_t)>& progress)
{
    std::vector<TCurveFitOutcome> outcomes(curves.size());
    std::size_t workers = threads > 0 ? static_cast<std::size_t>(threads) : std::thread::hardware_concurrency();
    workers = std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(curves.size(), 1));
    // One curve: its own search uses every thread; several: one each.
    const int solverThreads = curves.size() == 1 ? threads : 1;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::size_t done = 0;
    const auto work = [&] {
        for (std::size_t k; (k = next++) < curves.size();) {
            TCurveFitOutcome& o = outcomes[k];
            try {
                o.result = fit(*curves[k], solverThreads);
                o.fitted = true;
            } catch (const ECurveError& e) {
                o.error = e.what();
            } catch (const EFitCancelled& e) {
                o.error = e.what();
                o.interrupted = true;
            } catch (const std::exception& e) {
                o.error = std::string("the fit failed: ") + e.what();
            }
            const std::lock_guard<std::mutex> lock(mutex);
            ++done;
            if (progress)
                progress(done, curves.size());
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < workers; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    return outcomes;
}

} // namespace tsc
