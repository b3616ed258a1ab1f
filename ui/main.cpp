// SPDX-License-Identifier: MIT
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "Application.h"
#include "Unit1.h"

namespace {

// Without any display Qt aborts; say what to do instead.
bool HasDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (!HasDisplay()) {
        std::fprintf(stderr, "tsc-simulator: no display; run it on a desktop or under xvfb-run, "
                             "or use tsc-sweep for headless work\n");
        return 1;
    }
    QApplication application(argc, argv);
    try {
        QApplication::setApplicationName(ApplicationTitle(QString::fromLocal8Bit(argv[0])));
        QApplication::setWindowIcon(MainIcon());
        InstallFontSubstitutes();
        Form1 = new TForm1;
        Form1->setAttribute(Qt::WA_DeleteOnClose);
        Form1->show();
        QApplication::exec();
    } catch (const std::exception& e) {
        ShowExceptionReport(nullptr, e.what());
    }
    return 0;
}
