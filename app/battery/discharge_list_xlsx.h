// The discharge list as a spreadsheet workbook (.xlsx): row 1 the two column titles, from row 2
// on column A the duration and column B the current of each step, as the list grid shows them.
// Reading stops at the first row whose column A is empty. Read with minizip and an XML stream
// reader, written with libxlsxwriter.
#pragma once

#include "app/battery/discharge_step.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace veldar {

// Text of the two columns per data row. Nothing, and the reason in `error`, for a file that is not
// a workbook, is damaged, or is larger than a list can be (hostile files are refused, not read).
std::optional<QVector<QStringList>> ReadDischargeListXlsx(const QString& path, QString& error);

// Writes a new workbook and renames it over `path`; a failure leaves an earlier file whole.
bool WriteDischargeListXlsx(const QString& path, const QString& durationTitle, const QString& currentTitle,
                            const QVector<DischargeStep>& steps, QString& error);

}  // namespace veldar
