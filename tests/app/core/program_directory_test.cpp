// Where the program keeps its data: the choice of folder, and an installed program's per-user
// folder filled from the read-only installed data at the first start and reused afterwards.
#include "app/core/program_directory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

#include "tests/app/core/temp_data_dir.h"

namespace {

using veldar::ChooseDataDirectory;

TEST(DataDirectory, TheChosenFolderThenTheEnvironmentThenAWritableExecutableFolderThenTheUsers) {
  const testsupport::TempDataDir writable;
  const QString readOnly = writable.file(QStringLiteral("ro"));
  ASSERT_TRUE(QDir().mkpath(readOnly));
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const bool root = QFileInfo(readOnly).isWritable();  // the superuser may write anywhere

  EXPECT_EQ(ChooseDataDirectory("/chosen", "/env", writable.path(), "/user"), "/chosen");
  EXPECT_EQ(ChooseDataDirectory("", "/env", writable.path(), "/user"), "/env");
  EXPECT_EQ(ChooseDataDirectory("", "", writable.path(), "/user"), writable.path()) << "a portable layout";
  if (!root) {
    EXPECT_EQ(ChooseDataDirectory("", "", readOnly, "/user"), "/user") << "an installed program";
  }
  EXPECT_EQ(ChooseDataDirectory("", "", writable.file("missing"), "/user"), "/user");
}

// Every file below `root` with its contents.
std::map<QString, QByteArray> Contents(const QString& root) {
  std::map<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    file.open(QIODevice::ReadOnly);
    files[QDir(root).relativeFilePath(file.fileName())] = file.readAll();
  }
  return files;
}

TEST(DataDirectory, FirstStartFillsTheUsersFolderAndLaterStartsKeepItsFiles) {
  const testsupport::TempDataDir share;
  share.write(QStringLiteral("Config.dat"), "installed configuration");
  share.write(QStringLiteral("LoadType.dat"), "models");
  ASSERT_TRUE(QDir(share.path()).mkpath(QStringLiteral("help")));
  share.write(QStringLiteral("help/Veldar.html"), "<html>");
  for (const auto& [name, bytes] : Contents(share.path())) {
    QFile::setPermissions(share.file(name), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  }
  const auto installed = Contents(share.path());

  const QTemporaryDir home;
  const QString user = QDir(home.path()).filePath(QStringLiteral("veldar"));
  QString error;
  ASSERT_TRUE(veldar::FillDataDirectory(share.path(), user, error)) << error.toStdString();
  EXPECT_EQ(Contents(user), installed);
  EXPECT_TRUE(QFileInfo(QDir(user).filePath(QStringLiteral("Config.dat"))).isWritable())
      << "the user's copy can be saved over";

  // The user changes the configuration; a removed file comes back at the next start.
  QFile config(QDir(user).filePath(QStringLiteral("Config.dat")));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write("the user's configuration");
  config.close();
  QFile::remove(QDir(user).filePath(QStringLiteral("LoadType.dat")));
  ASSERT_TRUE(veldar::FillDataDirectory(share.path(), user, error)) << error.toStdString();
  auto expected = installed;
  expected[QStringLiteral("Config.dat")] = "the user's configuration";
  EXPECT_EQ(Contents(user), expected);
  EXPECT_EQ(Contents(share.path()), installed) << "the installed data is never written";
}

TEST(DataDirectory, AFolderThatCannotBeMadeIsAnError) {
  const testsupport::TempDataDir share;
  share.write(QStringLiteral("Config.dat"), "x");
  const testsupport::TempDataDir blocker;
  blocker.write(QStringLiteral("file"), "a file where the folder should go");
  QString error;
  EXPECT_FALSE(veldar::FillDataDirectory(share.path(), blocker.file(QStringLiteral("file/veldar")), error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
