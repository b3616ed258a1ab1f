// SPDX-License-Identifier: MIT
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "ui/analyzer/AnalyzerWindow.h"
#include "ui/analyzer/Language.h"
#include "ui/StartupGuard.h"
#include "TscVersion.h"

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tsc-analyzer %s\n", kTscVersion);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: tsc-analyzer [FILE]\n\n"
                        "Takes a measured TL or TSC glow curve (a text file: T, I) or a reader's file\n"
                        "(BIN/BINX, XSYG) apart into its trap levels, in a window.\n\n"
                        "  FILE       the file to open at once\n"
                        "  --help     this text\n"
                        "  --version  the version\n");
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        if (argv[i][0] == '-' && argv[i][1] == '-') {
            std::fprintf(stderr, "tsc-analyzer: unknown option '%s' (--help for the usage)\n", argv[i]);
            return 2;
        }
    }
    if (!tsc::HasDisplay("tsc-analyzer"))
        return 1;
    tsc::BeginPlatformStart("tsc-analyzer");
    QApplication application(argc, argv);
    tsc::EndPlatformStart();
    QApplication::setOrganizationName(QStringLiteral("tsc-simulator"));
    QApplication::setApplicationName(QStringLiteral("tsc-analyzer"));
    QApplication::setApplicationVersion(QString::fromLatin1(kTscVersion));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tsc-analyzer.svg")));

    // Japanese captions, English where the system speaks another language
    // or the user chose it (表示 > 言語).
    tsc::InstallLanguage(tsc::SavedLanguage());

    tsc::TAnalyzerWindow window;
    window.show();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1)
        window.OpenFile(arguments.at(1));
    return QApplication::exec();
}
