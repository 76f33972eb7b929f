/*
 * Gives the application the Fusion style, a dark palette and a stylesheet. The palette reaches
 * what the stylesheet does not, such as widgets that paint themselves from palette roles, while
 * the stylesheet styles each widget class and variants picked by dynamic properties such as
 * readout or modeButton.
 */
#include "app/ui/theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace veldar::ui {

namespace {

// Selectors such as QFrame[readout="true"] match widgets whose dynamic property has that value
// when they are styled. Later rules of equal specificity win, so a frame with both readout and
// accent shows the accent LCD colour.
constexpr const char* kStyleSheet = R"(
QMainWindow, QDialog { background: #151b23; }
QToolBar { background: #1b2430; border: none; border-bottom: 1px solid #2a3544; padding: 4px; spacing: 6px; }
QToolButton { color: #e8eef2; background: #243041; border: 1px solid #324155; border-radius: 6px; padding: 6px 14px; }
QToolButton:hover { background: #2d3b50; }
QToolButton:disabled { color: #6b7785; }
QGroupBox { color: #9fb0c2; border: 1px solid #2a3544; border-radius: 10px; margin-top: 14px; padding: 8px;
            background: #1b2430; font-weight: bold; }
QGroupBox::title { subcontrol-origin: margin; left: 12px; padding: 0 4px; }
QFrame[readout="true"] { background: #0d1218; border: 1px solid #26303c; border-radius: 8px; }
QFrame[readout="true"] QLCDNumber { color: #31d0aa; background: transparent; }
QFrame[accent="true"] QLCDNumber { color: #ffb000; }
QLabel[readoutCaption="true"] { color: #8a9bb0; font-size: 11px; font-weight: bold; text-transform: uppercase; }
QLabel[readoutUnit="true"] { color: #c8d0d8; font-size: 16px; font-weight: bold; padding-bottom: 4px; }
QPushButton { color: #e8eef2; background: #243041; border: 1px solid #324155; border-radius: 6px; padding: 6px 12px; }
QPushButton:hover { background: #2d3b50; }
QPushButton:checked { background: #31d0aa; color: #0d1218; border-color: #31d0aa; }
QPushButton:disabled { color: #6b7785; background: #1e2733; }
QPushButton[modeButton="true"] { font-weight: bold; padding: 8px 6px; }
QFrame[runPanel="true"] { background: #2a2412; border: 1px solid #ffb000; border-radius: 6px; }
QTabWidget::pane { border: 1px solid #2a3544; border-radius: 6px; background: #1b2430; top: -1px; }
QTabBar::tab { color: #9fb0c2; background: #151b23; border: 1px solid #2a3544; padding: 6px 16px;
               border-top-left-radius: 6px; border-top-right-radius: 6px; }
QTabBar::tab:selected { color: #e8eef2; background: #1b2430; border-bottom-color: #1b2430; }
QLabel, QRadioButton, QCheckBox { color: #c8d0d8; }
QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox { color: #e8eef2; background: #0d1218; border: 1px solid #324155;
                                                  border-radius: 4px; padding: 3px; }
QTableWidget, QTreeWidget { color: #e8eef2; background: #0d1218; alternate-background-color: #121922;
                            gridline-color: #26303c; border: 1px solid #2a3544; }
QHeaderView::section { color: #9fb0c2; background: #1b2430; border: none; border-right: 1px solid #2a3544; padding: 4px; }
QStatusBar { background: #1b2430; color: #c8d0d8; border-top: 1px solid #2a3544; }
QStatusBar QLabel { padding: 0 10px; }
QMenu { background: #1b2430; color: #e8eef2; border: 1px solid #324155; }
QMenu::item:selected { background: #2d3b50; }
)";

}  // namespace

void ApplyInstrumentTheme(QApplication& app) {
  // Fusion draws the same on every platform and follows the palette set below.
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette palette;
  // Window and Base use the same values as the stylesheet's main window and input-field
  // backgrounds.
  palette.setColor(QPalette::Window, QColor(0x15, 0x1b, 0x23));
  palette.setColor(QPalette::WindowText, QColor(0xc8, 0xd0, 0xd8));
  palette.setColor(QPalette::Base, QColor(0x0d, 0x12, 0x18));
  palette.setColor(QPalette::Text, QColor(0xe8, 0xee, 0xf2));
  palette.setColor(QPalette::Button, QColor(0x24, 0x30, 0x41));
  palette.setColor(QPalette::ButtonText, QColor(0xe8, 0xee, 0xf2));
  // The highlight equals the value the stylesheet uses for checked buttons and the knob's accent,
  // so selections match.
  palette.setColor(QPalette::Highlight, QColor(0x31, 0xd0, 0xaa));
  palette.setColor(QPalette::HighlightedText, QColor(0x0d, 0x12, 0x18));
  // Placeholder text matches the stylesheet's disabled text.
  palette.setColor(QPalette::PlaceholderText, QColor(0x6b, 0x77, 0x85));
  // Stylesheet rules override the palette wherever they name a colour; elsewhere the palette
  // applies.
  app.setPalette(palette);
  // The sheet is plain ASCII, so Latin-1 conversion reads it unchanged.
  app.setStyleSheet(QString::fromLatin1(kStyleSheet));
}

}  // namespace veldar::ui
