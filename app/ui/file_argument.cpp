#include "app/ui/file_argument.h"

#include "app/ui/form_main.h"
#include "app/ui/main_plots.h"
#include "app/ui/message_box.h"

#include <QFileInfo>

namespace veldar::ui {

void OpenFileArgument(TFormMain& window, const QString& path) {
  const QFileInfo file(path);
  if (!file.isFile()) {
    ShowMessage(&window, QStringLiteral("Cannot open %1: there is no such file.").arg(path));
    return;
  }
  if (file.suffix().compare(QStringLiteral("plt"), Qt::CaseInsensitive) == 0) {
    window.plots().OpenPlotFile(path);
    return;
  }
  ShowMessage(&window, QStringLiteral("Cannot open %1: Veldar opens plot files (.plt).").arg(path));
}

}  // namespace veldar::ui
