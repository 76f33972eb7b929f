// Printing a plot and saving it as a picture.
#pragma once

#include <QString>

class QCustomPlot;
class QPrinter;
class QWidget;

namespace veldar::ui {

// Draws the plot on the printer's page, scaled to fit and keeping its proportions.
void PrintPlot(QCustomPlot& plot, QPrinter& printer);
// The print dialog with its preview; prints when the user confirms.
void PreviewAndPrint(QCustomPlot& plot, QWidget* parent);
// A PDF when the name ends in ".pdf" (any case), otherwise a PNG. False when it cannot be written.
bool SavePlotPicture(QCustomPlot& plot, const QString& path);

}  // namespace veldar::ui
