/*
 * Sets language texts on widgets found by object name under a root window. ApplyCaptions looks up
 * each listed name and either sets that widget's tooltip or passes the text to applyCaption, which
 * picks the property to set from the widget's kind.
 */
#include "app/ui/captions.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>

namespace veldar::ui {

namespace {

// Checked in order: button, group box, label, then a page of a tab widget (its parent is the tab
// widget's inner stack), and otherwise the window title.
void applyCaption(QWidget* widget, const QString& text) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(text);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(text);
  } else if (auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget());
             stack && qobject_cast<QTabWidget*>(stack->parentWidget())) {
    auto* tabs = static_cast<QTabWidget*>(stack->parentWidget());
    tabs->setTabText(tabs->indexOf(widget), text);
  } else {
    widget->setWindowTitle(text);
  }
}

}  // namespace

void ApplyCaptions(QWidget* root, std::span<const Caption> captions, const TLoadSource& language) {
  for (const Caption& caption : captions) {
    QString name = QString::fromLatin1(caption.objectName);
    const bool hint = name.endsWith(QLatin1String(":hint"));
    // Drops the five characters of ":hint", so "Start:hint" looks up the widget named "Start" and
    // sets its tooltip.
    if (hint) name.chop(5);
    // The root itself can be named in the list as well as any of its children; a name matching
    // nothing is skipped without error.
    QWidget* widget = root->objectName() == name ? root : root->findChild<QWidget*>(name);
    if (!widget) continue;
    if (hint) {
      widget->setToolTip(language.GetText(caption.number));
    } else {
      applyCaption(widget, language.GetText(caption.number));
    }
  }
}

}  // namespace veldar::ui
