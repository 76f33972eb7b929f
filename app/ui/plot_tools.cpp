/*
 * Builds the shared plot tool bar and handles the tools that act the same on every plot.
 * AddPlotToolButtons creates one button per tag from the face table, stores the tag in a "tag"
 * property and reports clicks through the callback. The window passes a tag and its checked state
 * to ApplyCommonPlotTool and handles itself any tag for which that returns false.
 */
#include "app/ui/plot_tools.h"

#include "app/core/load_source.h"
#include "app/ui/chart_markers.h"
#include "app/ui/chart_output.h"
#include "app/ui/file_chooser.h"
#include "app/ui/message_box.h"

#include <qcustomplot.h>

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QToolButton>

namespace veldar::ui {

namespace {

// One entry per tag, giving the button text, the language string id of its tooltip, and whether it
// is checkable.
struct ToolFace {
  const char* glyph;  // UTF-8
  int hint;           // language string
  bool toggles;
};

// Entries are read by tag, so their order must follow ChartTool. The array is sized by kToolCount,
// so too many entries fail to compile.
constexpr ToolFace kToolFaces[kToolCount] = {
    {"\u2725", 104, true},  {"\u2921", 105, true},  {"\u2296", 107, false}, {"\u2295", 106, false}, {"\u25ad", 108, true},
    {"\u21d5", 109, false}, {"\u2715", 111, false}, {"\u2399", 112, false}, {"\u21e9", 113, false}, {"\u2550", 101, true},
    {"\u2551", 100, true},  {"\u271b", 102, true},  {"\u2505", 103, true},  {"\u25b6", 110, false},
};

const QString kPictureFilter = QStringLiteral("PNG picture (*.png);;PDF document (*.pdf)");

}  // namespace

PlotToolButtons AddPlotToolButtons(QWidget* bar, QHBoxLayout* row, const TLoadSource& language,
                                   const std::function<void(int tag)>& click) {
  PlotToolButtons tools{};
  // A QButtonGroup is exclusive by default, so checking one axis mode unchecks the other; it is
  // parented to the bar.
  auto* axisModes = new QButtonGroup(bar);
  for (int tag = 0; tag < kToolCount; ++tag) {
    const ToolFace& face = kToolFaces[tag];
    auto* button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("ToolButton%1").arg(tag));
    button->setProperty("tag", tag);
    button->setText(QString::fromUtf8(face.glyph));
    button->setToolTip(language.GetText(face.hint));
    button->setCheckable(face.toggles);
    button->setMinimumSize(30, 28);
    if (tag == kToolScrollAxes || tag == kToolZoomAxes) axisModes->addButton(button);
    // The callback is captured by value, so it stays valid after this function returns.
    QObject::connect(button, &QToolButton::clicked, bar, [click, tag] { click(tag); });
    tools[std::size_t(tag)] = button;
    row->addWidget(button);
  }
  // Scrolling the axes is the initial drag mode.
  tools[kToolScrollAxes]->setChecked(true);
  return tools;
}

bool ApplyCommonPlotTool(int tag, bool down, QCustomPlot& plot, ChartMarkers& markers, QWidget* parent) {
  switch (tag) {
    case kToolZoomRectangle:
      // When down, a dragged rectangle zooms; when up, no selection rectangle is drawn.
      plot.setSelectionRectMode(down ? QCP::srmZoom : QCP::srmNone);
      return true;
    case kToolPrint:
      PreviewAndPrint(plot, parent);
      return true;
    case kToolSavePicture: {
      const QString chosen = ChooseFile(parent, FileChoice::Save, kPictureFilter);
      // A cancelled dialog still counts as handled, with nothing written.
      if (chosen.isEmpty()) return true;
      // "trace" becomes "trace.png", while "trace.pdf" keeps its suffix.
      const QString path = QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".png") : chosen;
      if (!SavePlotPicture(plot, path)) ShowMessage(parent, QStringLiteral("The picture could not be written to %1").arg(path));
      return true;
    }
    case kToolHorizontalMarker:
    case kToolVerticalMarker:
    case kToolXYMarker:
      // The three marker tags map in enum order to 1, 2 and 3: horizontal, vertical, XY.
      markers.setMarkerVisible(tag - kToolHorizontalMarker + 1, down);
      return true;
    case kToolLimit:
      markers.setLimitsVisible(down);
      return true;
    // False here tells the caller it must handle the tag itself.
    default:
      return false;
  }
}

}  // namespace veldar::ui
