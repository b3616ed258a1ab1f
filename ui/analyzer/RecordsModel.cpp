// SPDX-License-Identifier: MIT
#include "ui/analyzer/RecordsModel.h"

#include "ui/analyzer/FitSentences.h"

#include <QFont>
#include <cmath>

namespace tsc {

namespace {

enum TColumn { kNumber, kType, kPosition, kRun, kPoints, kRate, kDose, kSample, kComment, kColumns };

QString Counted(int value) { return value >= 0 ? QString::number(value) : QStringLiteral("—"); }

QString Cell(const TCurveRecord& r, int column)
{
    switch (column) {
    case kNumber:
        return QString::number(r.number);
    case kType:
        return QString::fromStdString(r.type);
    case kPosition:
        return Counted(r.position);
    case kRun:
        return Counted(r.run);
    case kPoints:
        return QString::number(r.glowCurve ? r.Curve().T.size() : r.points);
    case kSample:
        return QString::fromStdString(r.sample);
    case kComment:
        return QString::fromStdString(r.comment);
    case kDose:
        // Gy where the file gives the source's dose rate, else the
        // irradiation's time (BIN files before version 5 have no rate).
        if (std::isfinite(r.Dose()))
            return QString::number(r.Dose(), 'g', 4) + QStringLiteral(" Gy");
        if (std::isfinite(r.irradiationTime))
            return QString::number(r.irradiationTime, 'g', 4) + QStringLiteral(" s");
        return {};
    default:
        return std::isfinite(r.rate) ? QString::number(r.rate, 'g', 4) : QStringLiteral("—");
    }
}

} // namespace

void TRecordsModel::Show(const TCurveFile* file)
{
    beginResetModel();
    file_ = file;
    background_ = 0;
    endResetModel();
}

void TRecordsModel::SetBackground(int number)
{
    background_ = number;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1), {Qt::FontRole});
}

const TCurveRecord* TRecordsModel::RecordAt(int row) const
{
    if (file_ == nullptr || row < 0 || row >= rowCount())
        return nullptr;
    return &file_->records[static_cast<std::size_t>(row)];
}

int TRecordsModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || file_ == nullptr)
        return 0;
    return static_cast<int>(std::min<std::size_t>(file_->records.size(), INT_MAX));
}

int TRecordsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant TRecordsModel::data(const QModelIndex& index, int role) const
{
    const TCurveRecord* r = RecordAt(index.row());
    if (r == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Cell(*r, index.column());
    case Qt::TextAlignmentRole:
        return index.column() == kType || index.column() == kSample || index.column() == kComment
                   ? QVariant()
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        if (r->number == background_ && background_ != 0) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    case Qt::ToolTipRole:
        // The operator's comment, which may run to 80 characters, also as
        // the row's tooltip: its column is the list's last, often scrolled
        // out of view.
        if (r->glowCurve)
            return r->comment.empty() ? QVariant() : QVariant(QString::fromStdString(r->comment));
        // Only a heated curve is fitted: the others (OSL, IRSL, ...) are
        // shown greyed, not to be chosen.
        return r->Curve().notes.empty()
                   ? tr("グロー曲線ではありません")
                   : tr("グロー曲線ではありません") + QStringLiteral(": ") + FitSentence(r->Curve().notes.back());
    default:
        return {};
    }
}

QVariant TRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole) {
        const QString tips[] = {tr("ファイルの中のレコード番号"),
                                tr("発光の種類 (TL, OSL, IRSL, ...)"),
                                tr("カルーセルの位置"),
                                tr("ラン (XSYG はシーケンスのステップ)"),
                                tr("チャンネルの数"),
                                tr("記録された昇温速度"),
                                tr("測定前の照射: 線量 (Gy)、線量率がなければ照射時間 (s)"),
                                tr("試料の名前"),
                                tr("測定者のコメント")};
        return section >= 0 && section < kColumns ? tips[section] : QVariant();
    }
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString names[] = {tr("番号"),       tr("種類"), tr("位置"), tr("ラン"),    tr("点数"),
                             tr("速度 (K/s)"), tr("線量"), tr("試料"), tr("コメント")};
    return section >= 0 && section < kColumns ? names[section] : QVariant();
}

Qt::ItemFlags TRecordsModel::flags(const QModelIndex& index) const
{
    const TCurveRecord* r = RecordAt(index.row());
    if (r == nullptr || !r->glowCurve)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace tsc
