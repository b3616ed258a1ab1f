// SPDX-License-Identifier: MIT
#include "Application.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>

#include "WindowCommands.h"

namespace {
#include "MainIcon.xpm"
} // namespace

void InstallFontSubstitutes()
{
    QFont::insertSubstitution(kGothicFamily, QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(kMinchoFamily, QStringLiteral("IPAPMincho"));
}

QFont WindowFont(const QString& family, int pixelHeight)
{
    QFont font(family);
    font.setPixelSize(pixelHeight);
    return font;
}

QString ApplicationTitle(const QString& programPath)
{
    QString name = QFileInfo(programPath).fileName();
    const qsizetype stop = name.indexOf(QLatin1Char('.'));
    if (stop >= 0)
        name.truncate(stop);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString ElideMiddle(const QString& text, qsizetype maxLength)
{
    if (text.size() <= maxLength)
        return text;
    const qsizetype half = (maxLength - 1) / 2;
    return text.left(half) + QChar(0x2026) + text.right(half);
}

void ShowExceptionReport(QWidget* parent, std::string_view message)
{
    // A pasted megabyte would make a box larger than the screen: its middle
    // is left out (the message itself stays whole).
    const QString text = ElideMiddle(QString::fromStdString(ExceptionReportText(message)), kReportLength);
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QIcon MainIcon() { return QIcon(QPixmap(MainIconXpm)); }
