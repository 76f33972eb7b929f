/*
 * Prints a plot through a preview dialog, or saves it as a PDF or PNG picked by the file name.
 * PrintPlot scales the plot's on-screen size uniformly to fit the printable area of the page.
 */
#include "app/ui/chart_output.h"

#include <qcustomplot.h>

#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace veldar::ui {

void PrintPlot(QCustomPlot& plot, QPrinter& printer) {
  QCPPainter painter(&printer);
  painter.setMode(QCPPainter::pmVectorized);
  painter.setMode(QCPPainter::pmNoCaching);
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  // At least one pixel each way, so a plot never laid out does not divide by zero. For example, a
  // page of 4000×3000 pixels and an 800×500 plot give a scale of min(5, 6) = 5.
  const int width = std::max(1, plot.width());
  const int height = std::max(1, plot.height());
  const double scale = std::min(double(page.width()) / width, double(page.height()) / height);
  painter.scale(scale, scale);
  plot.toPainter(&painter, width, height);
}

void PreviewAndPrint(QCustomPlot& plot, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintPreviewDialog dialog(&printer, parent);
  // The plot is captured by reference; the modal exec keeps it in use only while the dialog is
  // open.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&plot](QPrinter* target) { PrintPlot(plot, *target); });
  dialog.exec();
}

bool SavePlotPicture(QCustomPlot& plot, const QString& path) {
  if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) return plot.savePdf(path);
  return plot.savePng(path);
}

}  // namespace veldar::ui
