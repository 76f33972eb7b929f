// The tool bar of a plot: fourteen buttons by tag (scroll or zoom the axes by dragging, zoom out
// and in, zoom to a rectangle, fit to the data, clear, print, save a picture, three markers, the
// limit lines, resume tracking), the same in every window that has one.
#pragma once

#include <array>
#include <functional>

class QCustomPlot;
class QHBoxLayout;
class QToolButton;
class QWidget;

namespace veldar {
class TLoadSource;
}

namespace veldar::ui {

class ChartMarkers;

// Tags of the tool buttons.
enum ChartTool {
  kToolScrollAxes, kToolZoomAxes, kToolZoomOut, kToolZoomIn, kToolZoomRectangle, kToolAutoScale, kToolClearAll,
  kToolPrint, kToolSavePicture, kToolHorizontalMarker, kToolVerticalMarker, kToolXYMarker, kToolLimit,
  kToolResumeTracking, kToolCount
};

using PlotToolButtons = std::array<QToolButton*, kToolCount>;

// Adds the buttons (object names "ToolButton<tag>") to `row` of `bar`; the scroll and zoom axis
// modes exclude each other and scrolling is chosen. `click` gets the tag of a clicked button.
PlotToolButtons AddPlotToolButtons(QWidget* bar, QHBoxLayout* row, const TLoadSource& language,
                                   const std::function<void(int tag)>& click);

// The tools that act the same on every plot: the zoom rectangle, print, save a picture (asking for
// a file name; a name without a suffix becomes a PNG), the markers and the limit lines. `down` is
// whether the button is now checked. False for the other tags, which each window handles itself.
bool ApplyCommonPlotTool(int tag, bool down, QCustomPlot& plot, ChartMarkers& markers, QWidget* parent);

}  // namespace veldar::ui
