// SPDX-License-Identifier: MIT
// Reads a curve file, fits its first glow curve with one peak and prints the
// peak's Tm and Et; a bad file's error is caught as the header says.
#include <cstdio>

#include <tsc/tsc.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    try {
        const tsc::api::RecordFile file = tsc::api::Read(argv[1]);
        tsc::api::FitOptions options;
        options.peaks = 1;
        const tsc::api::FitResult fit = tsc::api::Fit(file.records.at(0).curve, options);
        std::printf("%s %.1f %.3f\n", tsc::api::Version().c_str(), fit.peaks.at(0).Tm, fit.peaks.at(0).Et);
    } catch (const tsc::api::Error& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
    return 0;
}
