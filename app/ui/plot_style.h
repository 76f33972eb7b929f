// The look shared by every trend plot of the program: dark panel, muted axes, a title row above
// the axis rect and one coloured graph per channel.
#pragma once

#include <QColor>
#include <QString>

class QCPTextElement;
class QCustomPlot;

namespace veldar::ui {

class EnvelopeGraph;

inline const QColor kVoltageColour(0xff, 0xb0, 0x00);
inline const QColor kResistanceColour(0x3d, 0xdc, 0x84);
inline const QColor kPowerColour(0x4d, 0xa3, 0xff);
inline const QColor kCurrentColour(0x31, 0xd0, 0xaa);

// Colours the plot and its axes, sets both axes to 0..100 and adds an empty title row.
void StyleTrendPlot(QCustomPlot* plot);
// A channel: a graph that draws its envelope when it holds many points per pixel column.
EnvelopeGraph* AddChannel(QCustomPlot* plot, const QString& title, const QColor& colour);
// The title row added by StyleTrendPlot.
QCPTextElement* PlotTitle(QCustomPlot* plot);

}  // namespace veldar::ui
