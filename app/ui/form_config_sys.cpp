/*
 * Builds and runs the system options dialog: serial port settings, per-mode step sizes, reload and
 * sound choices, polling options and the records location. The owner fills the widgets with the
 * setters, calls Run, then reads the results through values(), pollOptions(), recordsUrl() and
 * remoteControl(). Two static slots filled by setNextScript and setNextFileName let the next Run
 * and the next browse skip the modal dialog and the file chooser; each slot is used once and then
 * emptied. Captions come from the language table by number, matched to widgets through their
 * object names at the end of construction.
 */
#include "app/ui/form_config_sys.h"

#include "app/core/port_listing.h"
#include "app/records/pg_database.h"
#include "app/records/records_location.h"
#include "app/ui/captions.h"
#include <QApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {

// A function-local static shared by every instance; it holds the script for the next Run only.
std::function<void(TFormConfigSys&)>& nextScript() {
  static std::function<void(TFormConfigSys&)> script;
  return script;
}

// Shared in the same way; it holds the file name for the next browse only.
QString& nextFileName() {
  static QString name;
  return name;
}

// The object name set here is what kConfigCaptions and ApplyCaptions match against.
template <typename W>
W* named(const QString& name, QWidget* parent) {
  auto* widget = new W(parent);
  widget->setObjectName(name);
  return widget;
}

// Mode pages in mode order CC, CV, CW, CR with the caption of their maximum entry and its unit.
struct ModePage {
  const char* mode;
  int maximumCaption;
  const char* unit;
};
// Index order is the mode index used by steps_[mode] and by setMaximumBounds' order: current,
// voltage, power, resistance.
constexpr ModePage kModePages[] = {{"CC", 149, "A"}, {"CV", 148, "V"}, {"CW", 150, "W"}, {"CR", 151, "Oh"}};
// The fourth kind, "Max", has no entry in kStepCaptions; its caption is the mode's maximumCaption.
// Field names join mode and kind, such as "iAnalogOutputCCKeyArrow".
constexpr const char* kStepNames[] = {"KeyArrow", "KeyPage", "MouseWheel", "Max"};
constexpr int kStepCaptions[] = {65, 66, 67};

// Object name to language text number; both browse buttons share text 237.
constexpr Caption kConfigCaptions[] = {
    {"TeThemeGroupBoxComm", 58}, {"LabelBaudRate", 59}, {"LabelAddress", 60}, {"LabelCommPort", 70},
    {"TeThemeRadioButtonSingle", 225}, {"TeThemeRadioButtonMultiple", 238}, {"TeThemeButtonTestSerials", 231},
    {"LabelProgress", 232}, {"TeThemeCheckBoxReload", 62}, {"LabelSoundPass", 235}, {"LabelSoundFail", 236},
    {"TeThemeButtonBrowsePass", 237}, {"TeThemeButtonBrowseFail", 237}, {"TeThemeButtonOk", 68},
};

}  // namespace

void TFormConfigSys::setNextScript(std::function<void(TFormConfigSys&)> script) { nextScript() = std::move(script); }
void TFormConfigSys::setNextFileName(const QString& fileName) { nextFileName() = fileName; }

TFormConfigSys::TFormConfigSys(const TLoadSource& language, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormConfigSys"));
  setWindowTitle(language.GetText(57));
  auto* column = new QVBoxLayout(this);

  auto* comm = named<QGroupBox>(QStringLiteral("TeThemeGroupBoxComm"), this);
  auto* commGrid = new QGridLayout(comm);
  single_ = named<QRadioButton>(QStringLiteral("TeThemeRadioButtonSingle"), comm);
  multiple_ = named<QRadioButton>(QStringLiteral("TeThemeRadioButtonMultiple"), comm);
  commGrid->addWidget(single_, 0, 0, 1, 2);
  commGrid->addWidget(multiple_, 0, 2, 1, 2);
  commGrid->addWidget(named<QLabel>(QStringLiteral("LabelBaudRate"), comm), 1, 0);
  baud_ = named<QComboBox>(QStringLiteral("TeThemeComboBoxBaudRate"), comm);
  baud_->addItems({QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")});
  commGrid->addWidget(baud_, 1, 1);
  commGrid->addWidget(named<QLabel>(QStringLiteral("LabelAddress"), comm), 1, 2);
  address_ = named<QSpinBox>(QStringLiteral("TeThemeSpinEditAddress"), comm);
  address_->setRange(0, 255);
  commGrid->addWidget(address_, 1, 3);
  commGrid->addWidget(named<QLabel>(QStringLiteral("LabelCommPort"), comm), 2, 0);
  port_ = named<QComboBox>(QStringLiteral("TeThemeComboBoxCommPort"), comm);
  // Editable so a port missing from the list can be typed; values() tells a typed text from a
  // listed choice.
  port_->setEditable(true);
  port_->setMinimumWidth(320);
  commGrid->addWidget(port_, 2, 1, 1, 3);
  testButton_ = named<QPushButton>(QStringLiteral("TeThemeButtonTestSerials"), comm);
  // The port test runs only when testPorts_ has been set.
  connect(testButton_, &QPushButton::clicked, this, [this] {
    if (testPorts_) testPorts_();
  });
  commGrid->addWidget(testButton_, 3, 0, 1, 2);
  progress_ = named<QLabel>(QStringLiteral("LabelProgress"), comm);
  commGrid->addWidget(progress_, 3, 2, 1, 2);
  portList_ = named<QTreeWidget>(QStringLiteral("ListViewPorts"), comm);
  portList_->setRootIsDecorated(false);
  portList_->setHeaderLabels({language.GetText(227), language.GetText(228)});
  portList_->setMinimumHeight(110);
  commGrid->addWidget(portList_, 4, 0, 1, 4);
  column->addWidget(comm);

  auto* pages = named<QTabWidget>(QStringLiteral("TeThemePageControlSteps"), this);
  for (int mode = 0; mode < 4; ++mode) {
    auto* page = named<QWidget>(QStringLiteral("TabSheet%1").arg(QLatin1String(kModePages[mode].mode)), pages);
    auto* form = new QFormLayout(page);
    for (int kind = 0; kind < 4; ++kind) {
      auto* field = named<QDoubleSpinBox>(
          QStringLiteral("iAnalogOutput%1%2").arg(QLatin1String(kModePages[mode].mode), QLatin1String(kStepNames[kind])), page);
      field->setDecimals(2);
      // Every entry starts unbounded; setMaximumBounds later narrows the maximum entries. Only the
      // maximum gets a unit suffix, such as " A" for CC.
      field->setRange(0, 1e9);
      if (kind == 3) field->setSuffix(QStringLiteral(" ") + QLatin1String(kModePages[mode].unit));
      steps_[mode][kind] = field;
      form->addRow(language.GetText(kind < 3 ? kStepCaptions[kind] : kModePages[mode].maximumCaption), field);
    }
    pages->addTab(page, QString::fromLatin1(kModePages[mode].mode));
  }
  column->addWidget(pages);

  reload_ = named<QCheckBox>(QStringLiteral("TeThemeCheckBoxReload"), this);
  reload_->setChecked(true);
  column->addWidget(reload_);
  auto* sounds = new QGridLayout;
  // target lets the loop assign soundPass_ and soundFail_ directly.
  const struct {
    const char* label;
    const char* edit;
    const char* browse;
    QLineEdit** target;
  } soundRows[] = {{"LabelSoundPass", "TeThemeEditSoundPass", "TeThemeButtonBrowsePass", &soundPass_},
                   {"LabelSoundFail", "TeThemeEditSoundFail", "TeThemeButtonBrowseFail", &soundFail_}};
  int row = 0;
  for (const auto& sound : soundRows) {
    *sound.target = named<QLineEdit>(QString::fromLatin1(sound.edit), this);
    auto* browseButton = named<QPushButton>(QString::fromLatin1(sound.browse), this);
    QLineEdit* edit = *sound.target;
    // edit is captured by value, so each browse button fills its own line edit.
    connect(browseButton, &QPushButton::clicked, this, [this, edit] { browse(edit); });
    sounds->addWidget(named<QLabel>(QString::fromLatin1(sound.label), this), row, 0);
    sounds->addWidget(edit, row, 1);
    sounds->addWidget(browseButton, row++, 2);
  }
  column->addLayout(sounds);
  column->addWidget(buildPollingGroup());
  column->addWidget(buildRecordsGroup());
  auto* ok = named<QPushButton>(QStringLiteral("TeThemeButtonOk"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(ok, 0, Qt::AlignRight);

  // Connected before the check so the initial toggle already updates the controls; the direct call
  // keeps the state correct even if no toggle was emitted.
  connect(single_, &QRadioButton::toggled, this, &TFormConfigSys::updatePortModeControls);
  single_->setChecked(true);
  updatePortModeControls();
  // Comes last, once every named widget exists.
  ApplyCaptions(this, kConfigCaptions, language);
}

// The options Config.dat has no field for. The language table has no texts for them: their
// captions are fixed.
QWidget* TFormConfigSys::buildPollingGroup() {
  // The group's controls start from a default PollOptions, which also sets whether the spacing
  // entry is enabled.
  auto* group = named<QGroupBox>(QStringLiteral("GroupBoxPolling"), this);
  group->setTitle(QStringLiteral("Polling"));
  auto* grid = new QGridLayout(group);
  fastFraming_ = named<QCheckBox>(QStringLiteral("CheckBoxFastFraming"), group);
  fastFraming_->setText(QStringLiteral("Fast framing"));
  fastFraming_->setToolTip(QStringLiteral("A reply counts as received as soon as a whole frame has arrived"));
  fastPolling_ = named<QCheckBox>(QStringLiteral("CheckBoxFastPolling"), group);
  fastPolling_->setText(QStringLiteral("Fast polling"));
  fastPolling_->setToolTip(QStringLiteral("The next request goes out as soon as the answer has been handled"));
  minimumSpacing_ = named<QSpinBox>(QStringLiteral("SpinEditMinimumSpacing"), group);
  minimumSpacing_->setRange(0, kMaximumMinimumSpacingMs);
  minimumSpacing_->setSuffix(QStringLiteral(" ms"));
  auto* spacingLabel = named<QLabel>(QStringLiteral("LabelMinimumSpacing"), group);
  spacingLabel->setText(QStringLiteral("Minimum spacing"));
  spacingLabel->setBuddy(minimumSpacing_);
  grid->addWidget(fastFraming_, 0, 0);
  grid->addWidget(fastPolling_, 0, 1);
  grid->addWidget(spacingLabel, 0, 2);
  grid->addWidget(minimumSpacing_, 0, 3);
  // The minimum spacing can be edited only while fast polling is on.
  connect(fastPolling_, &QCheckBox::toggled, minimumSpacing_, &QSpinBox::setEnabled);
  remoteControl_ = named<QCheckBox>(QStringLiteral("CheckBoxRemoteControl"), group);
  remoteControl_->setText(QStringLiteral("Remote control (SCPI) on port 5025"));
  remoteControl_->setToolTip(QStringLiteral("Test scripts drive the load over the network, as the window shows"));
  grid->addWidget(remoteControl_, 1, 0, 1, 4);
  setPollOptions(PollOptions{});
  return group;
}

// Where runs are recorded: empty for the data folder's SQLite files, else a PostgreSQL URL.
QWidget* TFormConfigSys::buildRecordsGroup() {
  // The result label is cleared on every user edit, so it never describes a URL other than the one
  // shown.
  auto* group = named<QGroupBox>(QStringLiteral("GroupBoxRecords"), this);
  group->setTitle(QStringLiteral("Records"));
  auto* grid = new QGridLayout(group);
  recordsUrl_ = named<QLineEdit>(QStringLiteral("EditRecordsUrl"), group);
  recordsUrl_->setPlaceholderText(QStringLiteral("empty: the data folder; or postgresql://user@host/database"));
  recordsUrl_->setToolTip(QStringLiteral("No password here: ~/.pgpass, PGSERVICE or a client certificate supply it. "
                                         "A new URL is used from the next start."));
  auto* label = named<QLabel>(QStringLiteral("LabelRecordsUrl"), group);
  label->setText(QStringLiteral("URL"));
  label->setBuddy(recordsUrl_);
  auto* test = named<QPushButton>(QStringLiteral("ButtonTestRecords"), group);
  test->setText(QStringLiteral("Test connection"));
  recordsResult_ = named<QLabel>(QStringLiteral("LabelRecordsResult"), group);
  recordsResult_->setWordWrap(true);
  grid->addWidget(label, 0, 0);
  grid->addWidget(recordsUrl_, 0, 1);
  grid->addWidget(test, 0, 2);
  grid->addWidget(recordsResult_, 1, 0, 1, 3);
  connect(test, &QPushButton::clicked, this, &TFormConfigSys::TestRecordsConnection);
  connect(recordsUrl_, &QLineEdit::textEdited, recordsResult_, &QLabel::clear);
  return group;
}

void TFormConfigSys::setRecordsUrl(const QString& url) { recordsUrl_->setText(url); }
// Trimmed, so a URL of only spaces counts as empty.
QString TFormConfigSys::recordsUrl() const { return recordsUrl_->text().trimmed(); }
QString TFormConfigSys::recordsTestResult() const { return recordsResult_->text(); }

// An empty URL opens no connection. The wait cursor covers the test, and only the returned text is
// shown; ok is not read.
void TFormConfigSys::TestRecordsConnection() {
  const QString url = recordsUrl();
  if (url.isEmpty())
    return recordsResult_->setText(QStringLiteral("The records are kept in the SQLite files of the data folder."));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = false;
  recordsResult_->setText(TestPgConnection(url, ok));  // a malformed URL is refused before any connection
  QApplication::restoreOverrideCursor();
}

// The result is preset to Rejected, so a script that neither accepts nor rejects counts as
// cancelled. std::exchange empties the slot, so the script serves one Run only.
bool TFormConfigSys::Run() {
  if (auto script = std::exchange(nextScript(), {})) {
    setResult(QDialog::Rejected);
    script(*this);
    return result() == QDialog::Accepted;
  }
  return exec() == QDialog::Accepted;
}

// Single-port mode uses the port combo box; multiple-port mode uses the test button and the port
// list.
void TFormConfigSys::updatePortModeControls() {
  const bool single = single_->isChecked();
  port_->setEnabled(single);
  testButton_->setEnabled(!single);
  portList_->setEnabled(!single);
}

void TFormConfigSys::browse(QLineEdit* edit) {
  QString chosen = std::exchange(nextFileName(), QString());
  if (chosen.isEmpty()) chosen = QFileDialog::getOpenFileName(this, QString(), edit->text(), QStringLiteral("*.wav"));
  if (!chosen.isEmpty()) edit->setText(chosen);
}

// Checking one radio button unchecks the other, since both share one parent.
void TFormConfigSys::setSinglePort(bool single) { (single ? single_ : multiple_)->setChecked(true); }
void TFormConfigSys::setAddress(int address) { address_->setValue(address); }
void TFormConfigSys::setBaudText(const QString& baud) { baud_->setCurrentText(baud); }
QString TFormConfigSys::baudText() const { return baud_->currentText(); }

// Each entry shows its label and stores "COM" plus its number as data, so 3 is stored as "COM3".
// At least one row stays visible.
void TFormConfigSys::ListPorts() {
  port_->clear();
  for (const PortChoice& choice : ListPortChoices()) port_->addItem(choice.label, QStringLiteral("COM%1").arg(choice.com));
  port_->setMaxVisibleItems(std::max(1, port_->count()));
}

// Returns the stored data, not the shown labels.
QStringList TFormConfigSys::portChoices() const {
  QStringList choices;
  for (int i = 0; i < port_->count(); ++i) choices << port_->itemData(i).toString();
  return choices;
}

// Looks the text up among the stored data; a text that is not found goes into the edit field as
// typed.
void TFormConfigSys::setPortText(const QString& text) {
  const int index = port_->findData(text);
  if (index >= 0) {
    port_->setCurrentIndex(index);
  } else {
    port_->setEditText(text);
  }
}

// The bounds follow the mode order of kModePages.
void TFormConfigSys::setMaximumBounds(double current, double voltage, double power, double resistance) {
  // A bound of 0 (no load identified yet) leaves the entry unbounded.
  const double bounds[4] = {current, voltage, power, resistance};
  for (int mode = 0; mode < 4; ++mode) steps_[mode][3]->setMaximum(bounds[mode] > 0 ? bounds[mode] : 1e9);
}

// mode must be 0 to 3; the StepKind value is the column index.
void TFormConfigSys::setStep(int mode, StepKind kind, double value) { steps_[mode][static_cast<int>(kind)]->setValue(value); }
void TFormConfigSys::setReload(bool on) { reload_->setChecked(on); }

void TFormConfigSys::setSoundPaths(const QString& pass, const QString& fail) {
  soundPass_->setText(pass);
  soundFail_->setText(fail);
}

void TFormConfigSys::setPollOptions(const PollOptions& options) {
  fastFraming_->setChecked(options.fastFraming);
  fastPolling_->setChecked(options.fastPolling);
  minimumSpacing_->setValue(options.minimumSpacingMs);
  minimumSpacing_->setEnabled(options.fastPolling);
}

PollOptions TFormConfigSys::pollOptions() const {
  return {fastFraming_->isChecked(), fastPolling_->isChecked(), minimumSpacing_->value()};
}

void TFormConfigSys::setRemoteControl(bool on) { remoteControl_->setChecked(on); }
bool TFormConfigSys::remoteControl() const { return remoteControl_->isChecked(); }

void TFormConfigSys::clearPortRows() { portList_->clear(); }

void TFormConfigSys::addPortRow(const TPortEntry& entry) {
  // Only the low 8 bits of the address are shown: 0x1FF is listed as "255".
  new QTreeWidgetItem(portList_, {QString::number(entry.port), QString::number(entry.address & 0xFF)});
}

void TFormConfigSys::setProgress(const QString& text) { progress_->setText(text); }
QString TFormConfigSys::progress() const { return progress_->text(); }

// values() is the only reader of the grid, step and sound widgets. The port list rows are parsed
// back from their text.
ConfigDialogValues TFormConfigSys::values() const {
  ConfigDialogValues values;
  values.singlePort = single_->isChecked();
  // The stored choice is "COM3"; an edited text is taken as typed.
  const int index = port_->currentIndex();
  // When the shown text still matches the current item's label, the stored "COMn" is returned; any
  // other text is returned as typed.
  values.portText = index >= 0 && port_->itemText(index) == port_->currentText() ? port_->itemData(index).toString()
                                                                                  : port_->currentText();
  values.baudText = baud_->currentText();
  values.address = address_->value();
  for (int i = 0; i < portList_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = portList_->topLevelItem(i);
    values.listRows.push_back({item->text(0).toInt(), item->text(1).toInt()});
  }
  for (int mode = 0; mode < 4; ++mode)
    for (int kind = 0; kind < 4; ++kind) values.steps[mode][kind] = steps_[mode][kind]->value();
  values.reloadLastParameter = reload_->isChecked();
  values.soundPass = soundPass_->text();
  values.soundFail = soundFail_->text();
  return values;
}

}  // namespace veldar::ui
