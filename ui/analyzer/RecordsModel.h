// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractTableModel>

#include "fit/CurveFile.h"

namespace tsc {

// The records of a reader's file as rows: number, type, position, run,
// points and heating rate, each cell made when it is drawn, so a file of
// millions of records costs the view nothing per record.  A record that is
// no glow curve is greyed and cannot be chosen, its tooltip saying why; the
// record used as the background is in italics.
class TRecordsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // The rows of `file` (kept by the caller while shown), or none.
    void Show(const TCurveFile* file);
    void SetBackground(int number);
    // The record of a row; nullptr outside the rows.
    const TCurveRecord* RecordAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const TCurveFile* file_ = nullptr;
    int background_ = 0;
};

} // namespace tsc
