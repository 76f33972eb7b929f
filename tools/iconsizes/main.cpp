// iconsizes SOURCE.png OUTDIR SIZE...: writes OUTDIR/<SIZE>x<SIZE>/veldar.png for each size, the
// source scaled smoothly, as the icon theme's folders want them.
#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
  // Selects the offscreen platform before QGuiApplication is built, so the tool runs without a
  // display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: iconsizes SOURCE.png OUTDIR SIZE...\n");
    return 2;
  }
  // Exit code 2 means wrong usage; exit code 1 means a failed read or write.
  const QImage source(QString::fromLocal8Bit(argv[1]));
  if (source.isNull()) {
    std::fprintf(stderr, "iconsizes: cannot read %s\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    // A size that is not a number reads as 0 and is rejected at the save check below.
    const int size = QString::fromLocal8Bit(argv[i]).toInt();
    const QString folder = QStringLiteral("%1/%2x%2").arg(QString::fromLocal8Bit(argv[2])).arg(size);
    QDir().mkpath(folder);
    // KeepAspectRatio fits the source inside size×size: a 256×128 source at 64 gives a 64×32 icon.
    const QImage scaled = source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size <= 0 || !scaled.save(folder + QStringLiteral("/veldar.png"))) {
      std::fprintf(stderr, "iconsizes: cannot write the %s px icon\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
