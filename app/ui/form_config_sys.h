// TFormConfigSys: the configuration dialog. Port mode, port, baud rate and address; the port test
// list; per-mode knob steps and maxima; the reload tick and the GO/NG sound files; the polling
// options of the options file (fast framing, fast polling and its minimum spacing) and its records
// URL, with "Test connection".
#pragma once

#include "app/core/link_connection.h"
#include "app/core/load_source.h"
#include "app/core/poll_options.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

namespace veldar::ui {

class TFormConfigSys : public QDialog {
  Q_OBJECT
 public:
  TFormConfigSys(const TLoadSource& language, QWidget* parent);

  // Test seams: the next Run executes `script` instead of the modal loop (the script closes the
  // dialog with accept() or reject()); the next Browse takes `fileName` instead of asking.
  static void setNextScript(std::function<void(TFormConfigSys&)> script);
  static void setNextFileName(const QString& fileName);
  // Shows the dialog modally; true when it was closed with "Ok".
  bool Run();

  // Called by the "Start Test Serials" button.
  void setTestPortsHandler(std::function<void()> handler) { testPorts_ = std::move(handler); }

  void setSinglePort(bool single);
  void setAddress(int address);
  void setBaudText(const QString& baud);
  QString baudText() const;
  // ListPorts: refreshes the port choice from the ports present.
  void ListPorts();
  QStringList portChoices() const;
  void setPortText(const QString& text);
  void setMaximumBounds(double current, double voltage, double power, double resistance);
  void setStep(int mode, StepKind kind, double value);
  void setReload(bool on);
  void setSoundPaths(const QString& pass, const QString& fail);
  void setPollOptions(const PollOptions& options);
  PollOptions pollOptions() const;
  void setRemoteControl(bool on);
  bool remoteControl() const;
  void setRecordsUrl(const QString& url);
  QString recordsUrl() const;
  // What "Test connection" found, in plain words.
  QString recordsTestResult() const;
  void TestRecordsConnection();
  void clearPortRows();
  void addPortRow(const TPortEntry& entry);
  void setProgress(const QString& text);
  QString progress() const;

  ConfigDialogValues values() const;

 private:
  void browse(QLineEdit* edit);
  void updatePortModeControls();
  QWidget* buildPollingGroup();
  QWidget* buildRecordsGroup();

  QComboBox* baud_;
  QRadioButton* single_;
  QRadioButton* multiple_;
  QSpinBox* address_;
  QComboBox* port_;
  QPushButton* testButton_;
  QTreeWidget* portList_;
  QLabel* progress_;
  QDoubleSpinBox* steps_[4][4];
  QCheckBox* reload_;
  QLineEdit* soundPass_;
  QLineEdit* soundFail_;
  QCheckBox* fastFraming_;
  QCheckBox* fastPolling_;
  QSpinBox* minimumSpacing_;
  QCheckBox* remoteControl_;
  QLineEdit* recordsUrl_;
  QLabel* recordsResult_;
  std::function<void()> testPorts_;
};

}  // namespace veldar::ui
