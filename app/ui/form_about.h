// TFormAbout: the About dialog with the program's name, version and the maker's address.
#pragma once

#include "app/core/load_source.h"

#include <QDialog>

namespace veldar::ui {

class TFormAbout : public QDialog {
  Q_OBJECT
 public:
  TFormAbout(const TLoadSource& language, const QString& iconPath, QWidget* parent);
};

}  // namespace veldar::ui
