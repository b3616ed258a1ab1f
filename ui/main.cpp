// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <unistd.h>

#include "Application.h"
#include "TscVersion.h"
#include "Unit1.h"

namespace {

constexpr const char* kNoDisplay = "tsc-simulator: no display; run it on a desktop or under xvfb-run, "
                                   "or use tsc-sweep for headless work";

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

// While the platform starts, a fatal message (a DISPLAY that points at no
// server, a missing platform plugin) would abort the process; it becomes the
// program's own message and exit status 1 instead.
// Qt's messages meanwhile are held back: on success they are printed, on
// failure the first says why.
QStringList startupMessages;

void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtFatalMsg) {
        startupMessages << text;
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    const QString why = startupMessages.isEmpty() ? text : startupMessages.front();
    std::fprintf(stderr, "tsc-simulator: cannot open the display '%s': %s\n%s\n", display.constData(),
                 why.toLocal8Bit().constData(), kNoDisplay);
    std::fflush(stderr);
    _exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tsc-simulator %s\n", kTscVersion);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s\n", kNoDisplay);
        return 1;
    }
    // The window scales its own controls and fonts with the screen's
    // resolution, and keeps its outer size; Qt's scaling of whole windows
    // would scale that too.
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING") && qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    qInstallMessageHandler(StartupMessageHandler);
    QApplication application(argc, argv);
    qInstallMessageHandler(nullptr);
    for (const QString& message : startupMessages)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    try {
        QApplication::setApplicationName(ApplicationTitle(QString::fromLocal8Bit(argv[0])));
        QApplication::setApplicationVersion(QString::fromLatin1(kTscVersion));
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
