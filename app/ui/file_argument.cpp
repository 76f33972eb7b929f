/*
 * Opens a file given to the program by its suffix: .plt goes to the plot view, .gng to the GO/NG
 * table page, and .par to the sequencer pages. A path that is not an existing file, or any other
 * suffix, only gets a message and returns false. The suffix check ignores case, so .Par and .PAR
 * both match.
 */
#include "app/ui/file_argument.h"

#include "app/ui/form_main.h"
#include "app/ui/form_main_sequencers.h"
#include "app/ui/gong_page.h"
#include "app/ui/main_plots.h"
#include "app/ui/message_box.h"

#include <QFileInfo>
#include <QTabWidget>
#include <QTableWidget>

namespace veldar::ui {

namespace {

bool HasSuffix(const QFileInfo& file, const char* suffix) {
  return file.suffix().compare(QString::fromLatin1(suffix), Qt::CaseInsensitive) == 0;
}

bool OpenGoNgTable(TFormMain& window, const QString& path) {
  GoNgPage& page = window.goNgBinding();
  if (!page.OpenTableFile(path)) return false;
  // Finds the tab that contains the GO/NG grid and selects it; if the named tab widget is absent,
  // the table is still loaded and true is returned.
  auto* pages = window.findChild<QTabWidget*>(QStringLiteral("TeThemePageControl"));
  for (int i = 0; pages != nullptr && i < pages->count(); ++i) {
    if (pages->widget(i)->isAncestorOf(page.visibleGrid())) pages->setCurrentIndex(i);
  }
  return true;
}

}  // namespace

bool OpenFileArgument(TFormMain& window, const QString& path) {
  const QFileInfo file(path);
  if (!file.isFile()) {
    ShowMessage(&window, QStringLiteral("Cannot open %1: there is no such file.").arg(path));
    return false;
  }
  if (HasSuffix(file, "plt")) {
    window.plots().OpenPlotFile(path);
    return true;
  }
  if (HasSuffix(file, "gng")) return OpenGoNgTable(window, path);
  if (HasSuffix(file, "par")) return window.sequencerPages().OpenParameterFile(path);
  ShowMessage(&window,
              QStringLiteral("Cannot open %1: Veldar opens parameter (.Par), GO/NG table (.gng) and plot (.plt) files.")
                  .arg(path));
  return false;
}

}  // namespace veldar::ui
