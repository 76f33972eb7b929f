// The main window's GO/NG page bound to the GO/NG controller: the two table views with their
// pickers and row menu, *.gng files, the recorder name panels with the unit's serial number and the
// operator, Run / Step / Pause / Stop with the status panel, the end-of-run sounds and the records
// viewer.
#pragma once

#include "app/gong/gong_controller.h"

#include <QObject>
#include <QString>

#include <array>

#include <functional>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace veldar {
class TLoadSource;
}

namespace veldar::ui {

class GoNgPage : public QObject {
  Q_OBJECT
 public:
  struct Environment {
    const TLoadSource* language = nullptr;
    std::function<bool()> pcControl;  // true under PC control; shows the message otherwise
    std::function<void(int mode)> showMode;  // the front panel follows each step's mode (0..3)
    QString passSound;                // *.wav played after a passed run; empty for none
    QString failSound;
    GoNgStore* records = nullptr;  // where finished runs are recorded and the viewer reads
    std::function<int()> setpointPrecision;  // decimals of the setpoints, for the fill dialog
  };
  GoNgPage(QWidget& window, GoNgController& controller, Environment environment);

  QTableWidget* visibleGrid() const;
  // The table no longer is the *.gng file last opened or saved (a parameter file replaced it).
  void MarkTableEdited();
  // The file's name as recorded with each run: "Board.gng", or "Board.gng*" once edited since.
  QString tableFileName() const;
  void HidePickers();
  void ListToGrid();
  void GridToList();

  // The buttons.
  void OpenTable();
  // What Open does with the file chosen: the table is replaced by the file's, checked whole first.
  bool OpenTableFile(const QString& path);
  void SaveTable();
  void Run();
  void Step();
  void PauseOrContinue();
  void Stop();
  void ClearActualValue();
  void Maximize(bool maximized);
  void OpenRecords();

  // The row menu of the visible view.
  void AppendLine();
  void InsertLine();
  void DeleteLine();
  // "Fill...": `value` into every selected cell of the selected column; in the delay column a value
  // below 1 is written as 1.
  void FillSelection(double value);
  // "Print": the whole table, header included, through the print preview.
  void PrintTable();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  template <typename W>
  W* find(const char* name) const;
  void connectWidgets();
  void connectGrid(QTableWidget* grid, std::array<QComboBox*, 3> pickers, bool maximized);
  void showPicker(QTableWidget* grid, QComboBox* picker, int row, int column);
  void cellEdited(QTableWidget* grid, int row, int column, bool maximized);
  void changeRows(const std::function<void(QVector<GoNgStep>&, int)>& change);
  void addTraceabilityFields();
  // The recorder name of the view in use into the controller; false (with a message) when refused.
  bool takeNaming();
  void formAutomaticName();
  void showRunning(bool running);
  void placeStatusPanel();
  void showStatus(int step);
  void showVerdict(bool passed);
  void runEnded(const GoNgRunOutcome& outcome);
  void playSound(const QString& path);

  QWidget& window_;
  GoNgController& controller_;
  Environment env_;
  QTableWidget* normal_ = nullptr;
  QTableWidget* maximized_ = nullptr;
  std::array<QComboBox*, 6> pickers_{};
  QWidget* maximizedPanel_ = nullptr;
  QWidget* statusPanel_ = nullptr;
  QWidget* statusHome_ = nullptr;  // where the status panel lies in the normal view, and at which place
  QBoxLayout* statusHomeLayout_ = nullptr;
  int statusHomeIndex_ = -1;
  QLabel* allSteps_ = nullptr;
  QLabel* currentStep_ = nullptr;
  QLabel* verdict_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* stop_ = nullptr;
  QLineEdit* serial_ = nullptr;
  QLineEdit* operator_ = nullptr;
  QString baseName_ = QStringLiteral("GoNG");
  QString tableFile_;  // the *.gng file last opened or saved
  bool tableEdited_ = false;
};

}  // namespace veldar::ui
