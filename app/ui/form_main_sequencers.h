// The main window's QuickSet and Program pages bound to the sequencers: the sweep fields and
// buttons, the hot keys and transient keys with their dialogs, the list grid with its menu and
// runner, the run status panels and the parameter files (Open, Save, AllParam.Par).
#pragma once

#include "app/core/config_record.h"
#include "app/core/load_source.h"
#include "app/sequencers/sequencer_controller.h"

#include <QObject>
#include <QWidget>

#include <array>
#include <vector>

class QAbstractButton;
class QDoubleSpinBox;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace veldar {
class PollEngine;
}

namespace veldar::ui {

class SequencerPages : public QObject {
  Q_OBJECT
 public:
  SequencerPages(QWidget* window, SequencerController& sequencers, PollEngine& poll, const TLoadSource& language,
                 TConfigRecord& record);

  // The per-mode refresh: captions, ranges and the sweep fields and list of the current mode.
  void RefreshModeView();
  // AllParam.Par at start (silently absent) and at close (when "Reload last parameter" is ticked).
  void LoadAtStart();
  void SaveAtClose();
  void tbOpenClick();
  // What Open does with the file chosen: loads it and shows the current mode's settings.
  bool OpenParameterFile(const QString& path);
  void tbSaveClick();

 private:
  template <typename W>
  W* child(const char* name) const {
    return window_->findChild<W*>(QString::fromLatin1(name));
  }
  void bindHooks();
  void bindSweep();
  void bindKeys();
  void bindList();
  void message(const QString& text) const;
  // A run panel's count: "All steps" or "Current step" followed by the number.
  QString counted(int languageNumber, int count) const;
  // "Pause", or "Resume" while paused.
  QString pauseCaption(bool paused) const;

  // The sweep's state on screen; a hand step (`handStep`) shows its point for a moment.
  void showSweep(bool handStep = false);
  void storeSweepField(ModeField field, double value);
  void showKeys();
  void editHotKey();
  void editTransient();
  QString transientCaption(int key) const;

  // The list grid (form_main_list.cpp).
  void showList();
  void commitList();
  void rebuildList();
  // The text a typed or pasted cell keeps: a value clamped into the mode range, a time in seconds
  // raised to the half-second floor, in the shortest decimal form.
  QString listCellText(int column, double number);
  void listCellChanged(int row, int column);
  void showListMenu(const QPoint& at);
  void appendSelectedRows();
  void fillSelection();
  void copySelection() const;
  void pasteSelection();
  void printList();

  static constexpr int kAllStepsText = 26;
  static constexpr int kCurrentStepText = 27;

  QWidget* window_;
  SequencerController& sequencers_;
  PollEngine& poll_;
  const TLoadSource& language_;
  TConfigRecord& record_;
  bool refreshing_ = false;  // the program sets fields: nothing is stored back from them
  bool listShownRunning_ = false;
  int lastHotKey_ = 0;
  std::array<QDoubleSpinBox*, 4> sweepFields_{};  // Start, Stop, Step, Delay
  std::array<QPushButton*, kHotKeyCount> hotKeys_{};
  std::array<QPushButton*, kTransientPresetCount> tranKeys_{};
  QTableWidget* grid_ = nullptr;
  QSpinBox* passes_ = nullptr;
};

}  // namespace veldar::ui
