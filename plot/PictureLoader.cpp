// SPDX-License-Identifier: MIT
// FitPlot.h for tsc-fit: each function loads the picture module on first
// use (PictureModule.h) and calls its own; where the module cannot be
// loaded, each says why instead of drawing.
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <mutex>

#include "plot/FitPlot.h"
#include "plot/PictureModule.h"

namespace tsc {

namespace {

// The folder of the running program (tsc-fit's, or a test's).
std::string ProgramFolder()
{
    std::array<char, 4096> path{};
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return {};
    const std::string program(path.data(), static_cast<std::size_t>(n));
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

struct TLoaded {
    const TPictureModule* module = nullptr;
    std::string problem; // why it is not loaded
    bool keepLog = false;
};

TLoaded& Loaded()
{
    static TLoaded loaded;
    return loaded;
}

std::mutex loadMutex;

// Beside the program (the build tree), in ../lib/tsc (installed), or where
// the build put it (the tests' programs live elsewhere in the build tree).
const TPictureModule* Module()
{
    const std::lock_guard<std::mutex> lock(loadMutex);
    TLoaded& loaded = Loaded();
    if (loaded.module != nullptr || !loaded.problem.empty())
        return loaded.module;
    const std::string folder = ProgramFolder();
    std::string why;
    for (const std::string& path : {folder + "/" + kPictureModuleFile, folder + "/../lib/tsc/" + kPictureModuleFile,
                                    std::string(TSC_PICTURE_MODULE_BUILT)}) {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* error = dlerror();
            if (why.empty() && error != nullptr && access(path.c_str(), F_OK) == 0)
                why = error; // there, but it would not load
            continue;
        }
        using TEntry = const TPictureModule* (*)();
        const auto entry = reinterpret_cast<TEntry>(dlsym(handle, kPictureModuleEntry));
        if (entry != nullptr) {
            loaded.module = entry();
            if (loaded.keepLog)
                loaded.module->keepLibraryLog();
            return loaded.module;
        }
        dlclose(handle);
    }
    loaded.problem = std::string("the picture module ") + kPictureModuleFile + " could not be loaded (looked beside " +
                     "the program and in ../lib/tsc" + (why.empty() ? std::string(")") : "): " + why);
    return nullptr;
}

} // namespace

std::string PlotFormatProblem(const std::string& path)
{
    const TPictureModule* module = Module();
    return module != nullptr ? module->formatProblem(path) : Loaded().problem;
}

std::string WriteFitPlot(const std::string& path, const TMeasuredCurve& curve, const TFitResult& fit)
{
    const TPictureModule* module = Module();
    return module != nullptr ? module->writeFitPlot(path, curve, fit) : Loaded().problem;
}

// The log is kept only once the module is loaded: before, no Qt is there to
// write to it.
TLibraryLog::TLibraryLog()
{
    const std::lock_guard<std::mutex> lock(loadMutex);
    Loaded().keepLog = true;
    if (Loaded().module != nullptr)
        Loaded().module->keepLibraryLog();
}

TLibraryLog::~TLibraryLog()
{
    const std::lock_guard<std::mutex> lock(loadMutex);
    Loaded().keepLog = false;
    if (Loaded().module != nullptr)
        Loaded().module->endLibraryLog();
}

std::vector<std::string> TLibraryLog::Lines() const
{
    const std::lock_guard<std::mutex> lock(loadMutex);
    return Loaded().module != nullptr ? Loaded().module->libraryLog() : std::vector<std::string>{};
}

} // namespace tsc
