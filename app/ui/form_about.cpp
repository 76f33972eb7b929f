/*
 * Builds the About dialog: an icon scaled to 64 pixels, a rich-text label with the language's
 * program name, the application version and the data folder, and a button that accepts the dialog.
 */
#include "app/ui/form_about.h"

#include "app/core/program_directory.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veldar::ui {

TFormAbout::TFormAbout(const TLoadSource& language, const QString& iconPath, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormAbout"));
  setWindowTitle(language.GetText(71));
  auto* column = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* icon = new QLabel(this);
  // KeepAspectRatio fits the icon inside 64 by 64 without distorting it, so a 128 by 64 image
  // becomes 64 by 32.
  icon->setPixmap(QPixmap(iconPath).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  row->addWidget(icon);
  // toHtmlEscaped keeps characters such as < or & in the folder path from being read as markup
  // inside the rich-text label.
  auto* text = new QLabel(QStringLiteral("<h2>%1</h2><p>Version %2</p><p>Remote control and automatic testing of "
                                         "programmable DC electronic loads.</p><p>Data folder: %3</p>"
                                         "<p><a href=\"https://veldar.example.org\">veldar.example.org</a></p>")
                              .arg(language.GetText(0), QCoreApplication::applicationVersion(),
                                   ProgramDirectory().toHtmlEscaped()),
                          this);
  // Link interaction lets the link be clicked, and setOpenExternalLinks makes the label open it in
  // the system browser rather than only emitting a signal.
  text->setTextInteractionFlags(Qt::TextBrowserInteraction);
  text->setObjectName(QStringLiteral("LabelAboutText"));
  text->setOpenExternalLinks(true);
  row->addWidget(text, 1);
  column->addLayout(row);
  auto* close = new QPushButton(language.GetText(69), this);
  close->setObjectName(QStringLiteral("TeThemeButtonClose"));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(close, 0, Qt::AlignRight);
}

}  // namespace veldar::ui
