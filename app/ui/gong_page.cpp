/*
 * Binds the GO/NG page to a GoNgController. The page has two grids, the normal view and a
 * maximized view, and every action reads or writes whichever of them is visible. Grid edits go
 * through GridToList into the controller, and step list changes come back through ListToGrid. The
 * controller's hooks drive the status panel, the per-step result cells, the verdict label and the
 * pass or fail sound. Run and Step first take the grid's edits and the recorder naming from the
 * visible view, then hand over to the controller. Table files are checked whole by
 * ReadGoNgTableFile before the controller's list is replaced.
 */
#include "app/ui/gong_page.h"

#include "app/core/load_source.h"
#include "app/core/text_helpers.h"
#include "app/gong/gong_step_rules.h"
#include "app/gong/gong_table_file.h"
#include "app/records/recorder_name.h"
#include "app/ui/file_chooser.h"
#include "app/ui/form_fixed_select.h"
#include "app/ui/form_gong_database.h"
#include "app/ui/gong_grid.h"
#include "app/ui/message_box.h"
#include "app/ui/question_box.h"
#include "app/ui/report_preview.h"
#include "app/ui/value_field.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSoundEffect>
#include <QSpinBox>
#include <QSysInfo>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {

// Numbers of texts in the language source, fetched through `env_.language->GetText`.
constexpr int kAllStepsText = 26, kCurrentStepText = 27, kStopText = 161, kPauseText = 162, kContinueText = 163,
              kPassText = 170, kFailText = 171, kGridMessageText = 46;
constexpr char kGoNgFilter[] = "GO/NG tables (*.gng)";

}  // namespace

template <typename W>
W* GoNgPage::find(const char* name) const {
  return window_.findChild<W*>(QString::fromLatin1(name));
}

// Widgets are looked up first, the grids are set up before connectWidgets attaches handlers to
// them, and the hooks are installed last. Every lookup by object name assumes the window has that
// widget.
GoNgPage::GoNgPage(QWidget& window, GoNgController& controller, Environment environment)
    : QObject(&window), window_(window), controller_(controller), env_(std::move(environment)) {
  normal_ = find<QTableWidget>("TeThemeStringGridGoNg");
  maximized_ = find<QTableWidget>("AdvStringGrid1");
  const char* pickerNames[] = {"TeThemeComboBox1", "TeThemeComboBox2", "TeThemeComboBox3",
                               "TeThemeComboBox4", "TeThemeComboBox5", "TeThemeComboBox6"};
  for (int i = 0; i < 6; ++i) pickers_[i] = find<QComboBox>(pickerNames[i]);
  maximizedPanel_ = find<QWidget>("MaximizeGongPanel");
  statusPanel_ = find<QWidget>("PanelGoNg");
  allSteps_ = find<QLabel>("LabelGoNgAllSteps");
  currentStep_ = find<QLabel>("LabelGoNgCurrentStep");
  verdict_ = find<QLabel>("LabelGoNgVerdict");
  pause_ = find<QPushButton>("TeThemeButton5");
  stop_ = find<QPushButton>("GoNGStop");
  // The status panel's parent, layout and position are remembered. When placeStatusPanel moves the
  // panel back from over the maximized view, it can reinsert it at the same place in that layout.
  statusHome_ = statusPanel_->parentWidget();
  statusHomeLayout_ = qobject_cast<QBoxLayout*>(statusHome_->layout());
  statusHomeIndex_ = statusHomeLayout_ ? statusHomeLayout_->indexOf(statusPanel_) : -1;
  QFont large = verdict_->font();
  large.setPointSize(20);
  large.setBold(true);
  verdict_->setFont(large);
  SetUpGoNgGrid(normal_, false);
  SetUpGoNgGrid(maximized_, true);
  addTraceabilityFields();
  connectWidgets();
  controller_.setRecordsStore(env_.records);

  GoNgController::Hooks hooks;
  // Each step that starts shows its 1-based number, selects its row and switches the displayed
  // mode to the step's load mode.
  hooks.stepStarted = [this](int step) {
    showStatus(step);
    env_.showMode(GoNgLoadMode(controller_.steps()[step]));
  };
  // After each step the result cells are written into the visible grid. The verdict follows that
  // step's result, and a step with no verdict shows as failed.
  hooks.stepJudged = [this](int step) {
    const GoNgStepResult& result = controller_.results()[step];
    ShowGoNgResult(visibleGrid(), step, result, env_.language->GetText(kPassText), env_.language->GetText(kFailText));
    showVerdict(result.passed.value_or(false));
  };
  hooks.runEnded = [this](const GoNgRunOutcome& outcome) { runEnded(outcome); };
  // Ending a single step or stopping only hides the status panel. The verdict and the sound belong
  // to runEnded alone.
  hooks.stepEnded = [this] { showRunning(false); };
  hooks.stopped = [this] { showRunning(false); };
  controller_.setHooks(hooks);
}

// The serial number (typed or scanned; Enter starts the run when the option is on) and the
// operator, beside the normal view's recorder name.
void GoNgPage::addTraceabilityFields() {
  auto* page = find<QWidget>("TabSheetGoNg");
  auto* row = new QHBoxLayout;
  serial_ = new QLineEdit(page);
  serial_->setObjectName(QStringLiteral("GoNgSerialEdit"));
  serial_->setPlaceholderText(QStringLiteral("Serial number"));
  serial_->setMaxLength(kMaxGoNgSerialLength);
  operator_ = new QLineEdit(page);
  operator_->setObjectName(QStringLiteral("GoNgOperatorEdit"));
  operator_->setPlaceholderText(QStringLiteral("Operator"));
  operator_->setText(QSettings().value(QStringLiteral("GoNg/operator")).toString());
  row->addWidget(serial_, 2);
  row->addWidget(operator_, 1);
  // The row goes just before the last item of the page's vertical layout. If the page's layout is
  // not a QVBoxLayout, the two fields are created but never placed.
  if (auto* column = qobject_cast<QVBoxLayout*>(page->layout())) column->insertLayout(column->count() - 1, row);
  connect(serial_, &QLineEdit::returnPressed, this, [this] {
    // The setting defaults to true, so Enter in the serial field starts a run unless
    // "GoNg/enterStartsRun" is stored as false.
    if (QSettings().value(QStringLiteral("GoNg/enterStartsRun"), true).toBool()) Run();
  });
  // The operator is stored when editing ends and restored on the next start; the serial number is
  // never stored.
  connect(operator_, &QLineEdit::editingFinished, this,
          [this] { QSettings().setValue(QStringLiteral("GoNg/operator"), operator_->text()); });
}

void GoNgPage::connectWidgets() {
  // A button that is not found is skipped. Pairs of buttons are wired to the same slot below.
  const auto click = [this](const char* name, auto slot) {
    if (auto* button = find<QPushButton>(name)) connect(button, &QPushButton::clicked, this, slot);
  };
  click("sbOpenGoNg", &GoNgPage::OpenTable);
  click("sbSaveGoNg", &GoNgPage::SaveTable);
  click("sbRunGoNg", &GoNgPage::Run);
  click("TeThemeSpeedButton6", &GoNgPage::Run);
  click("sbStepGoNg", &GoNgPage::Step);
  click("TeThemeSpeedButton7", &GoNgPage::Step);
  click("TeThemeButton1", &GoNgPage::ClearActualValue);
  click("TeThemeSpeedButton8", &GoNgPage::ClearActualValue);
  click("TeThemeSpeedButton1", &GoNgPage::OpenRecords);
  click("TeThemeSpeedButton11", &GoNgPage::OpenRecords);
  click("TeThemeButton5", &GoNgPage::PauseOrContinue);
  click("GoNGStop", &GoNgPage::Stop);
  // A click on any tab of the pages hides the normal view's pickers.
  connect(find<QTabWidget>("TeThemePageControl"), &QTabWidget::tabBarClicked, this, [this] {
    // Only the first three pickers, the normal view's, are hidden here.
    for (int i = 0; i < 3; ++i) pickers_[i]->hide();
  });
  connect(find<QPushButton>("sbMaximizeGoNg"), &QPushButton::clicked, this, [this] { Maximize(true); });
  connect(find<QPushButton>("sbRestoreGoNg"), &QPushButton::clicked, this, [this] { Maximize(false); });
  connect(window_.findChild<QAction*>(QStringLiteral("MenuGoNgAppend")), &QAction::triggered, this, &GoNgPage::AppendLine);
  connect(window_.findChild<QAction*>(QStringLiteral("MenuGoNgInsert")), &QAction::triggered, this, &GoNgPage::InsertLine);
  connect(window_.findChild<QAction*>(QStringLiteral("MenuGoNgDelete")), &QAction::triggered, this, &GoNgPage::DeleteLine);
  connect(window_.findChild<QAction*>(QStringLiteral("MenuGoNgFill")), &QAction::triggered, this, [this] {
    TFormFixedSelect dialog(*env_.language, &window_);
    const QList<QTableWidgetSelectionRange> ranges = visibleGrid()->selectedRanges();
    const bool delay = !ranges.isEmpty() && ranges.front().leftColumn() == kColDelay;
    // The fill dialog shows 4 decimals when the first selected column is Delay or no setpoint
    // precision is provided. Otherwise it uses the setpoint precision, for example 3 for a model
    // whose precision is 3.
    SetDisplayDecimals(dialog.iAnalogOutputFixed, !delay && env_.setpointPrecision ? env_.setpointPrecision() : 4);
    if (dialog.exec() == QDialog::Accepted) FillSelection(dialog.iAnalogOutputFixed->value());
  });
  connect(window_.findChild<QAction*>(QStringLiteral("MenuGoNgPrint")), &QAction::triggered, this, &GoNgPage::PrintTable);
  // Picker order per view: mode, short, read choice. The cellClicked handler relies on that order.
  connectGrid(normal_, {pickers_[0], pickers_[1], pickers_[2]}, false);
  connectGrid(maximized_, {pickers_[3], pickers_[4], pickers_[5]}, true);

  // Naming: automatic naming enables the counter and disables the name field; the two panels share
  // one base name.
  const auto naming = [this](const char* edit, const char* automatic, const char* counter) {
    auto* name = find<QLineEdit>(edit);
    auto* count = find<QSpinBox>(counter);
    connect(find<QRadioButton>(automatic), &QRadioButton::toggled, this, [name, count](bool on) {
      count->setEnabled(on);
      name->setEnabled(!on);
    });
    connect(name, &QLineEdit::textEdited, this, [this](const QString& text) { baseName_ = text; });
  };
  naming("TeThemeEdit1", "TeThemeRadioButton1", "TeThemeSpinEdit1");
  naming("TeThemeEdit2", "TeThemeRadioButton4", "TeThemeSpinEdit2");
}

void GoNgPage::connectGrid(QTableWidget* grid, std::array<QComboBox*, 3> pickers, bool maximized) {
  connect(grid, &QTableWidget::cellClicked, this, [this, grid, pickers](int row, int column) {
    HidePickers();
    if (column == kColMode) showPicker(grid, pickers[0], row, column);
    if (column == kColShort) showPicker(grid, pickers[1], row, column);
    if (column == kColRead) showPicker(grid, pickers[2], row, column);
  });
  for (QComboBox* picker : pickers) {
    // The row and column come from the properties set in showPicker. GridToList then carries the
    // picked text into the step list.
    connect(picker, &QComboBox::activated, this, [this, grid, picker] {
      picker->hide();
      // The cell the picker was opened over, wherever the current cell has moved since.
      if (QTableWidgetItem* item = grid->item(picker->property("row").toInt(), picker->property("column").toInt()))
        item->setText(picker->currentText());
      GridToList();
    });
  }
  connect(grid, &QTableWidget::cellChanged, this,
          [this, grid, maximized](int row, int column) { cellEdited(grid, row, column, maximized); });
  grid->installEventFilter(this);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* menu = find<QMenu>("PopupMenuGoNg");
  // Menu items follow the selection. Append needs no selection or a single row. Insert and Delete
  // also need at least one row, and Print needs rows. Fill needs one column spanning more than one
  // row. Selecting rows 2–5 of the delay column therefore shows only Fill and Print.
  connect(grid, &QTableWidget::customContextMenuRequested, this, [this, grid, menu](const QPoint& at) {
    const int rows = grid->rowCount();
    const QList<QTableWidgetSelectionRange> ranges = grid->selectedRanges();
    const bool oneRow = ranges.isEmpty() || (ranges.size() == 1 && ranges.front().rowCount() == 1);
    window_.findChild<QAction*>(QStringLiteral("MenuGoNgAppend"))->setVisible(oneRow);
    window_.findChild<QAction*>(QStringLiteral("MenuGoNgInsert"))->setVisible(oneRow && rows > 0);
    window_.findChild<QAction*>(QStringLiteral("MenuGoNgDelete"))->setVisible(oneRow && rows > 0);
    const bool oneColumnManyRows =
        ranges.size() == 1 && ranges.front().columnCount() == 1 && ranges.front().rowCount() > 1;
    window_.findChild<QAction*>(QStringLiteral("MenuGoNgFill"))->setVisible(oneColumnManyRows && rows > 0);
    window_.findChild<QAction*>(QStringLiteral("MenuGoNgPrint"))->setVisible(rows > 0);
    menu->popup(grid->viewport()->mapToGlobal(at));
  });
}

void GoNgPage::showPicker(QTableWidget* grid, QComboBox* picker, int row, int column) {
  const QRect cell = grid->visualRect(grid->model()->index(row, column));
  // The picker covers the cell, with a width of at least 60 px and 4 px more height than the cell:
  // a 45×20 cell gives a 60×24 picker.
  picker->setGeometry(QRect(grid->viewport()->mapTo(grid, cell.topLeft()), QSize(std::max(cell.width(), 60), cell.height() + 4)));
  picker->setCurrentText(grid->item(row, column) ? grid->item(row, column)->text() : QString());
  // The cell is remembered on the picker itself, so a later pick writes back to this cell even
  // after the current cell has moved.
  picker->setProperty("row", row);
  picker->setProperty("column", column);
  picker->show();
  picker->raise();
  picker->setFocus();
}

// The delay floor of the view (0.5 s normal, 0.3 s maximized), then the list follows the grid.
void GoNgPage::cellEdited(QTableWidget* grid, int row, int column, bool maximized) {
  if (column == kColDelay) {
    // A typed 0.2 becomes "0.5" in the normal view and "0.3" in the maximized one. A text that
    // does not parse counts as 0 and is raised the same way.
    const double floor = maximized ? 0.3 : 0.5;
    QTableWidgetItem* item = grid->item(row, column);
    if (item && ParseNumber(item->text()).value_or(0) < floor) {
      // Signals are blocked so that correcting the text does not re-enter this handler.
      const QSignalBlocker quiet(grid);
      item->setText(maximized ? QStringLiteral("0.3") : QStringLiteral("0.5"));
    }
    // Beyond what a step may last: the step keeps its delay, and the cell shows it again.
    if (item && row < controller_.steps().size() && ParseNumber(item->text()).value_or(0) > kLongestGoNgDelay) {
      const QSignalBlocker quiet(grid);
      item->setText(FormatDecimal(controller_.steps()[row].Delay));
    }
  }
  // Only the visible grid's edits reach the list.
  if (grid == visibleGrid()) GridToList();
}

// The short and pass columns are not typed into: a typed character there shows the grid message and
// empties the cell.
bool GoNgPage::eventFilter(QObject* watched, QEvent* event) {
  auto* grid = qobject_cast<QTableWidget*>(watched);
  // Everything that is not a key press on one of the two grids passes through unchanged.
  if (event->type() != QEvent::KeyPress || (grid != normal_ && grid != maximized_)) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const int column = grid->currentColumn(), row = grid->currentRow();
  // Non-printing keys such as arrows, Tab and Enter pass through, so navigation still works in
  // these columns.
  if ((column != kColShort && column != kColPass) || row < 0 || key->text().isEmpty() || !key->text().front().isPrint())
    return QObject::eventFilter(watched, event);
  ShowMessage(&window_, env_.language->GetText(kGridMessageText));
  if (QTableWidgetItem* item = grid->item(row, column)) item->setText(QString());
  // Returning true swallows the key, so the AnyKeyPressed trigger set in SetUpGoNgGrid never opens
  // an editor here.
  return true;
}

// `isVisibleTo(&window_)` judges the panel relative to the window, so the choice holds even while
// the window itself is hidden.
QTableWidget* GoNgPage::visibleGrid() const { return maximizedPanel_->isVisibleTo(&window_) ? maximized_ : normal_; }

void GoNgPage::HidePickers() {
  for (QComboBox* picker : pickers_) picker->hide();
}

void GoNgPage::ListToGrid() { GoNgListToGrid(visibleGrid(), controller_.steps()); }

void GoNgPage::GridToList() {
  // The comparison works on a copy, so the controller's list changes only through setStepValues
  // below.
  QVector<GoNgStep> steps = controller_.steps();
  GoNgGridToList(visibleGrid(), steps);
  // Editing keeps the results and the step position; only the values change.
  if (steps == controller_.steps()) return;
  // While the steps run the table keeps what they use, and the view shows it again.
  if (!controller_.setStepValues(steps)) {
    ListToGrid();
    return;
  }
  tableEdited_ = true;
}

void GoNgPage::MarkTableEdited() { tableEdited_ = true; }

// The file name without its folder, with "*" while unsaved edits exist: "/tables/a.gng" after an
// edit gives "a.gng*". When no file has been opened or saved, the result is empty.
QString GoNgPage::tableFileName() const {
  if (tableFile_.isEmpty()) return {};
  return QFileInfo(tableFile_).fileName() + (tableEdited_ ? QStringLiteral("*") : QString());
}

void GoNgPage::AppendLine() {
  // Appending works on an empty list too; the row index is unused.
  changeRows([](QVector<GoNgStep>& steps, int) { steps.push_back(GoNgStep{}); });
}

void GoNgPage::InsertLine() {
  if (controller_.steps().isEmpty()) return;
  // Inserting puts the new step before the current row; Insert and Delete need at least one step.
  changeRows([](QVector<GoNgStep>& steps, int row) { steps.insert(row, GoNgStep{}); });
}

void GoNgPage::DeleteLine() {
  if (controller_.steps().isEmpty()) return;
  changeRows([](QVector<GoNgStep>& steps, int row) { steps.removeAt(row); });
}

// The list takes the grid's edits, `change` acts on it at the view's current row (the first when
// none is current), and the view shows the result.
void GoNgPage::changeRows(const std::function<void(QVector<GoNgStep>&, int)>& change) {
  GridToList();
  QVector<GoNgStep> steps = controller_.steps();
  // The row is clamped into the list: current row -1 with 5 steps gives 0, and row 7 gives 4.
  change(steps, std::clamp(visibleGrid()->currentRow(), 0, std::max(0, int(steps.size()) - 1)));
  // On refusal the controller's reason is shown, and neither the grid nor the edited flag changes.
  if (!controller_.setSteps(steps)) {
    ShowMessage(&window_, controller_.refusal());
    return;
  }
  tableEdited_ = true;
  ListToGrid();
}

void GoNgPage::FillSelection(double value) {
  QTableWidget* grid = visibleGrid();
  const QList<QTableWidgetSelectionRange> ranges = grid->selectedRanges();
  // Only a single range within one column is filled; anything else does nothing.
  if (ranges.size() != 1 || ranges.front().columnCount() != 1) return;
  const QTableWidgetSelectionRange range = ranges.front();
  const bool delay = range.leftColumn() == kColDelay;
  // In the delay column a value below 1 is written as "1". Other columns take the value in the
  // shortest decimal form.
  const QString text = delay && value < 1 ? QStringLiteral("1") : FormatDecimal(value);
  {
    const QSignalBlocker quiet(grid);
    for (int row = range.topRow(); row <= range.bottomRow(); ++row)
      if (QTableWidgetItem* item = grid->item(row, range.leftColumn())) item->setText(text);
  }
  GridToList();
}

void GoNgPage::PrintTable() {
  const QTableWidget* grid = visibleGrid();
  // Header texts and cell texts are HTML-escaped, and a missing item prints as an empty cell.
  QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>");
  for (int c = 0; c < grid->columnCount(); ++c)
    html += QStringLiteral("<th>%1</th>").arg(grid->horizontalHeaderItem(c) ? grid->horizontalHeaderItem(c)->text().toHtmlEscaped() : QString());
  html += QStringLiteral("</tr>");
  for (int r = 0; r < grid->rowCount(); ++r) {
    html += QStringLiteral("<tr>");
    for (int c = 0; c < grid->columnCount(); ++c)
      html += QStringLiteral("<td>%1</td>").arg(grid->item(r, c) ? grid->item(r, c)->text().toHtmlEscaped() : QString());
    html += QStringLiteral("</tr>");
  }
  PreviewReport(&window_, {QStringLiteral("GO/NG"), html + QStringLiteral("</table>"), {}});
}

void GoNgPage::OpenTable() {
  HidePickers();
  const QString path = ChooseFile(&window_, FileChoice::Open, QString::fromLatin1(kGoNgFilter));
  // A cancelled choice or a path that does not exist returns without a message.
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  OpenTableFile(path);
}

bool GoNgPage::OpenTableFile(const QString& path) {
  HidePickers();
  QVector<GoNgStep> steps;
  QString error;
  // The file is checked whole before the table is replaced.
  if (!ReadGoNgTableFile(path, steps, error)) {
    ShowMessage(&window_, error);
    return false;
  }
  // A table the controller refuses is reported, and the grids and file name stay as they were.
  if (!controller_.setSteps(steps)) {
    ShowMessage(&window_, controller_.refusal());
    return false;
  }
  // Both grids are emptied so the hidden view keeps no rows or results from the previous table;
  // ListToGrid then fills only the visible one.
  normal_->setRowCount(0);
  maximized_->setRowCount(0);
  tableFile_ = path;
  tableEdited_ = false;
  ListToGrid();
  return true;
}

void GoNgPage::SaveTable() {
  HidePickers();
  // An empty table is never saved.
  if (controller_.steps().isEmpty()) return;
  const QString typed = ChooseFile(&window_, FileChoice::Save, QString::fromLatin1(kGoNgFilter));
  if (typed.trimmed().isEmpty()) return;
  const QString path = GoNgFileName(typed);
  // An existing file is overwritten only after the user agrees.
  if (QFileInfo::exists(path) && !AskYesNo(&window_, QStringLiteral("The filename is exist,overlay it?"))) return;
  // The grid's edits are taken only after the prompt, so the saved list matches the grid at the
  // moment of writing.
  GridToList();
  QString error;
  if (!WriteGoNgTableFile(path, controller_.steps(), error)) {
    ShowMessage(&window_, error);
    return;
  }
  // The file name and the edited flag change only after a successful write.
  tableFile_ = path;
  tableEdited_ = false;
}

bool GoNgPage::takeNaming() {
  // The naming widgets come in pairs, one per view, and the visible view's set is read. Only the
  // base name is shared through `baseName_`.
  const bool max = visibleGrid() == maximized_;
  GoNgNaming& naming = controller_.naming();
  naming.automatic = find<QRadioButton>(max ? "TeThemeRadioButton4" : "TeThemeRadioButton1")->isChecked();
  naming.counter = std::max(0, find<QSpinBox>(max ? "TeThemeSpinEdit2" : "TeThemeSpinEdit1")->value());
  naming.baseName = baseName_;
  naming.manualName = find<QLineEdit>(max ? "TeThemeEdit2" : "TeThemeEdit1")->text();
  QString error;
  // A name that CheckRecorderName rejects shows its error, and Run or Step stops before any step
  // is sent.
  if (CheckRecorderName(naming.recorderName(), error)) return true;
  ShowMessage(&window_, error);
  return false;
}

void GoNgPage::formAutomaticName() {
  if (!controller_.naming().automatic) return;
  const bool max = visibleGrid() == maximized_;
  find<QLineEdit>(max ? "TeThemeEdit2" : "TeThemeEdit1")->setText(controller_.naming().recorderName());
}

void GoNgPage::Run() {
  HidePickers();
  // Nothing starts while the controller reports a refusal or the PC-control switch is off. Both
  // cases return silently.
  if (!controller_.refusal().isEmpty() || !env_.pcControl()) return;
  GridToList();
  if (controller_.steps().isEmpty() || !takeNaming()) return;
  formAutomaticName();
  // The traceability record holds the trimmed serial and operator and the station name (the stored
  // "GoNg/station", or the host name when it is unset). It also holds the file name with its
  // unsaved "*" marker and a hash of the steps about to run.
  controller_.setTraceability(
      {serial_->text().trimmed(), operator_->text().trimmed(),
       QSettings().value(QStringLiteral("GoNg/station"), QSysInfo::machineHostName()).toString(),
       tableFileName(), GoNgTableHash(controller_.steps())});
  ClearActualValue();
  showVerdict(false);  // "No Pass" in red until the steps say otherwise
  pause_->setText(env_.language->GetText(kPauseText));
  stop_->setText(env_.language->GetText(kStopText));
  stop_->show();
  pause_->show();
  showRunning(true);
  // If the controller does not start the run, the status panel is hidden again at once.
  if (!controller_.Run()) showRunning(false);
}

void GoNgPage::Step() {
  HidePickers();
  if (!controller_.refusal().isEmpty()) return;
  GridToList();
  if (controller_.steps().isEmpty() || !takeNaming()) return;
  formAutomaticName();
  // A single step has nothing to pause or stop, so those buttons are hidden.
  stop_->hide();
  pause_->hide();
  showRunning(true);
  if (!controller_.Step()) showRunning(false);
}

void GoNgPage::PauseOrContinue() {
  controller_.PauseOrContinue();
  // The caption follows the controller's state after the toggle: "Continue" while paused.
  pause_->setText(env_.language->GetText(controller_.paused() ? kContinueText : kPauseText));
}

void GoNgPage::Stop() { controller_.Stop(); }

void GoNgPage::ClearActualValue() { ClearGoNgResults(visibleGrid()); }

void GoNgPage::Maximize(bool maximized) {
  HidePickers();
  // The edits in the view being left reach the list first. After the visibility change,
  // visibleGrid returns the other grid, so ListToGrid renders into the view just shown.
  GridToList();
  // The maximized view covers the window's lower half: the pages and the plots.
  maximizedPanel_->setGeometry(maximizedPanel_->parentWidget()->rect());
  maximizedPanel_->raise();
  maximizedPanel_->setAutoFillBackground(true);
  maximizedPanel_->setVisible(maximized);
  ListToGrid();
}

void GoNgPage::OpenRecords() {
  HidePickers();
  TFormGoNGDatabase viewer(&window_, *env_.records, *env_.language);
  viewer.exec();
}

// The status panel shows while steps run (the run lock-out keeps the table out of reach).
void GoNgPage::showRunning(bool running) {
  // The panel is placed before it is shown, so it appears in the location that suits the current
  // view.
  if (running) placeStatusPanel();
  statusPanel_->setVisible(running);
  // The latching Run buttons are released when the steps are over.
  if (!running)
    for (const char* name : {"sbRunGoNg", "TeThemeSpeedButton6"}) find<QPushButton>(name)->setChecked(false);
  // The total is refreshed on every call, so it always matches the current list size.
  allSteps_->setText(QStringLiteral("%1 %2").arg(env_.language->GetText(kAllStepsText)).arg(controller_.steps().size()));
}

// Below the pages in the normal view. The maximized view covers them and is locked while steps
// run, so there the panel lies over its lower right corner, beside it rather than inside it, where
// Stop and Pause stay within reach.
void GoNgPage::placeStatusPanel() {
  // In the maximized view the panel is reparented over it at half its width or the panel's size
  // hint, whichever is larger, capped at the view's size. It is then aligned to the view's
  // bottom-right corner. For a 800×400 view, a 300×80 hint gives a 400×80 panel.
  QWidget* over = maximizedPanel_->parentWidget();
  if (maximizedPanel_->isVisibleTo(&window_)) {
    if (statusPanel_->parentWidget() != over) statusPanel_->setParent(over);
    const QRect area = maximizedPanel_->geometry();
    const QSize size = statusPanel_->sizeHint().expandedTo(QSize(area.width() / 2, 0)).boundedTo(area.size());
    statusPanel_->setGeometry(QRect(area.bottomRight() - QPoint(size.width(), size.height()), size));
    statusPanel_->setAutoFillBackground(true);
    statusPanel_->raise();
  } else if (statusPanel_->parentWidget() != statusHome_) {
    statusPanel_->setParent(statusHome_);
    if (statusHomeLayout_) statusHomeLayout_->insertWidget(statusHomeIndex_, statusPanel_);
  }
}

void GoNgPage::showStatus(int step) {
  // `step` is 0-based: step 0 shows as 1. The mode column is selected.
  currentStep_->setText(QStringLiteral("%1 %2").arg(env_.language->GetText(kCurrentStepText)).arg(step + 1));
  visibleGrid()->setCurrentCell(step, kColMode);
}

void GoNgPage::showVerdict(bool passed) {
  verdict_->setText(env_.language->GetText(passed ? kPassText : kFailText));
  // Green for pass and red for fail. runEnded gives the link-error case its own orange text.
  verdict_->setStyleSheet(passed ? QStringLiteral("color: rgb(0,255,0)") : QStringLiteral("color: rgb(255,0,0)"));
}

void GoNgPage::runEnded(const GoNgRunOutcome& outcome) {
  showRunning(false);
  if (outcome.linkError) {
    // No verdict on the unit: it is to be tested again.
    verdict_->setText(QStringLiteral("link error: retest the unit"));
    verdict_->setStyleSheet(QStringLiteral("color: rgb(255,153,0)"));
  } else {
    showVerdict(outcome.passed);
  }
  const bool max = visibleGrid() == maximized_;
  // The controller's naming counter is written back to the visible view's spin box, so the next
  // run starts from it.
  find<QSpinBox>(max ? "TeThemeSpinEdit2" : "TeThemeSpinEdit1")->setValue(controller_.naming().counter);
  if (!outcome.recorded) ShowMessage(&window_, outcome.recordError);
  // The serial is cleared and focused, ready for the next unit's number.
  serial_->clear();
  serial_->setFocus();
  // A link error ends without a sound, since it has no verdict.
  if (!outcome.linkError) playSound(outcome.passed ? env_.passSound : env_.failSound);
}

// No audio device: the run ends silently.
void GoNgPage::playSound(const QString& path) {
  // An empty path plays nothing.
  if (path.isEmpty() || QMediaDevices::audioOutputs().isEmpty()) return;
  if (!QFileInfo::exists(path)) {
    ShowMessage(&window_, QStringLiteral("Cannot play %1.").arg(path));
    return;
  }
  // Each call creates its own effect, parented to the page. The effect deletes itself once it
  // stops playing.
  auto* sound = new QSoundEffect(this);
  sound->setSource(QUrl::fromLocalFile(path));
  connect(sound, &QSoundEffect::playingChanged, sound, [sound] {
    if (!sound->isPlaying()) sound->deleteLater();
  });
  sound->play();
}

}  // namespace veldar::ui
