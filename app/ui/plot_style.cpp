/*
 * Applies the shared dark look to a QCustomPlot, adds its channel graphs and finds its title.
 * StyleTrendPlot puts a text element in a new top layout row, which PlotTitle later reads back
 * from cell (0, 0).
 */
#include "app/ui/plot_style.h"

#include "app/ui/envelope_graph.h"

#include <qcustomplot.h>

namespace veldar::ui {

void StyleTrendPlot(QCustomPlot* plot) {
  plot->setBackground(QColor(0x12, 0x18, 0x20));
  plot->axisRect()->setBackground(QColor(0x0d, 0x12, 0x18));
  for (QCPAxis* axis : {plot->xAxis, plot->yAxis}) {
    axis->setBasePen(QPen(QColor(0x5a, 0x66, 0x75)));
    axis->setTickPen(QPen(QColor(0x5a, 0x66, 0x75)));
    axis->setSubTickPen(QPen(QColor(0x3a, 0x45, 0x54)));
    axis->setTickLabelColor(QColor(0xc8, 0xd0, 0xd8));
    axis->setLabelColor(QColor(0xc8, 0xd0, 0xd8));
    axis->grid()->setPen(QPen(QColor(0x26, 0x30, 0x3c), 1, Qt::DotLine));
    // Both axes start at 0..100.
    axis->setRange(0, 100);
  }
  plot->legend->setBrush(QColor(0x1b, 0x24, 0x30, 200));
  plot->legend->setTextColor(QColor(0xc8, 0xd0, 0xd8));
  plot->legend->setBorderPen(QPen(QColor(0x3a, 0x45, 0x54)));
  // Inserting row 0 moves the existing axis rect down to row 1, freeing the top cell for the
  // title.
  plot->plotLayout()->insertRow(0);
  auto* title = new QCPTextElement(plot, QString(), QFont(QStringLiteral("DejaVu Sans"), 10, QFont::Bold));
  title->setObjectName(QStringLiteral("title"));
  title->setTextColor(QColor(0xe8, 0xee, 0xf2));
  plot->plotLayout()->addElement(0, 0, title);
}

EnvelopeGraph* AddChannel(QCustomPlot* plot, const QString& title, const QColor& colour) {
  auto* graph = new EnvelopeGraph(plot->xAxis, plot->yAxis);
  graph->setName(title);
  // A one-pixel pen: wider pens make every redraw of a long run stroke each sampled segment
  // the slow way (seconds at 10^6 points instead of milliseconds).
  graph->setPen(QPen(colour, 1));
  // Adaptive sampling lets QCustomPlot thin the points drawn per pixel column.
  graph->setAdaptiveSampling(true);
  return graph;
}

// Null when cell (0, 0) is not a QCPTextElement, as on a plot StyleTrendPlot never styled.
QCPTextElement* PlotTitle(QCustomPlot* plot) { return qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0)); }

}  // namespace veldar::ui
