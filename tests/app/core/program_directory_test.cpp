// Where the program keeps its data: the choice of folder, and an installed program's per-user
// folder filled from the read-only installed data at the first start and reused afterwards.
#include "app/core/interrupted_saves.h"
#include "app/core/program_directory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

#include "tests/app/core/temp_data_dir.h"

namespace {

using veldar::ChooseDataDirectory;

// The marker file of a portable copy beside the running test program, there while it lives.
class PortableMarker {
 public:
  // The path comes from QCoreApplication::applicationDirPath, so a QCoreApplication must already
  // exist, as it does by the time the marker is made below.
  PortableMarker() : path_(QDir(QCoreApplication::applicationDirPath()).filePath(veldar::kPortableMarker)) {
    // Opening for writing only creates an empty file; its presence is what counts.
    QFile(path_).open(QIODevice::WriteOnly);
  }
  ~PortableMarker() { QFile::remove(path_); }

 private:
  QString path_;
};

// The first non-empty argument wins; each row empties one more leading argument to reach the next
// source.
TEST(DataDirectory, TheChosenFolderThenTheEnvironmentThenAPortableCopysFolderThenTheUsers) {
  EXPECT_EQ(ChooseDataDirectory("/chosen", "/env", "/portable", "/user"), "/chosen");
  EXPECT_EQ(ChooseDataDirectory("", "/env", "/portable", "/user"), "/env");
  EXPECT_EQ(ChooseDataDirectory("", "", "/portable", "/user"), "/portable");
  EXPECT_EQ(ChooseDataDirectory("", "", "", "/user"), "/user") << "an installed program";
}

// One case, as the marker changes what every check sees.
TEST(DataDirectory, OnlyTheMarkerMakesACopyPortableNotAWritableFolder) {
  // QCoreApplication keeps references to argc and argv, so both must be writable and outlive
  // `app`, hence locals rather than literals.
  int argc = 1;
  char program[] = "veldar_data_directory_test";
  char* argv[] = {program, nullptr};
  const QCoreApplication app(argc, argv);  // the program's folder comes from the application
  // Unsetting VELDAR_DATA_DIR keeps an environment setting from deciding the checks below.
  qunsetenv("VELDAR_DATA_DIR");
  const QString beside = QCoreApplication::applicationDirPath();
  // The folder is writable, yet the next line still expects no portable directory: writability
  // alone does not make a copy portable.
  ASSERT_TRUE(QFileInfo(beside).isWritable()) << "the test runs from the build tree";
  EXPECT_EQ(veldar::PortableDirectory(), QString());
  EXPECT_EQ(veldar::ProgramDirectory(), veldar::UserDataDirectory()) << "an installed program run by root";

  // An installed program reads its shipped data beside its binaries, else from its prefix.
  const QString relocated = QDir::cleanPath(beside + QStringLiteral("/" VELDAR_BIN_TO_DATA));
  // The relocated folder must not exist yet, or SharedDataDirectory would already return it and
  // the next expectation would fail.
  ASSERT_FALSE(QFileInfo::exists(relocated));
  // Without that folder the compiled-in VELDAR_INSTALLED_DATA_DIR is used; once it exists it is
  // preferred.
  EXPECT_EQ(veldar::SharedDataDirectory(), QStringLiteral(VELDAR_INSTALLED_DATA_DIR));
  ASSERT_TRUE(QDir().mkpath(relocated));
  EXPECT_EQ(veldar::SharedDataDirectory(), relocated) << "an unpacked package";
  // Removed before the marker is made, so the portable checks see only the marker.
  QDir(relocated).removeRecursively();

  // From here until the end of the test the marker exists, so all three queries give the binary's
  // folder.
  const PortableMarker marker;
  EXPECT_EQ(veldar::PortableDirectory(), beside);
  EXPECT_EQ(veldar::ProgramDirectory(), beside);
  EXPECT_EQ(veldar::SharedDataDirectory(), beside) << "a portable copy ships its data beside itself";

  // Read-only files come from the data folder only when it has its own copy.
  const QString name = QStringLiteral("data-file-lookup-test.dat");
  const QString shipped = QDir(beside).filePath(name);
  QFile(shipped).open(QIODevice::WriteOnly);
  const testsupport::TempDataDir user;
  // The user folder has no copy yet, so the shipped file beside the binary, the shared data folder
  // while the marker lives, is returned.
  EXPECT_EQ(veldar::DataFileIn(user.path(), name), shipped);
  user.write(name, "the user's own");
  // Once the user folder holds its own copy, that copy wins over the shipped one.
  EXPECT_EQ(veldar::DataFileIn(user.path(), name), user.file(name));
  // A name found in neither place still gives a path inside the user folder, not an empty string.
  EXPECT_EQ(veldar::DataFileIn(user.path(), QStringLiteral("nowhere.dat")), user.file(QStringLiteral("nowhere.dat")))
      << "a file found nowhere is reported in the data folder";
  // The shipped file is removed by hand; the marker goes when `marker` leaves scope.
  QFile::remove(shipped);
}

// Every file below `root` with its contents.
std::map<QString, QByteArray> Contents(const QString& root) {
  std::map<QString, QByteArray> files;
  // Subdirectories are walked so that help/Veldar.html is included; keys are relative paths such
  // as "help/Veldar.html".
  QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    file.open(QIODevice::ReadOnly);
    files[QDir(root).relativeFilePath(file.fileName())] = file.readAll();
  }
  return files;
}

TEST(DataDirectory, FirstStartCopiesOnlyTheFilesTheUserChangesAndLaterStartsKeepThem) {
  const testsupport::TempDataDir share;
  share.write(QStringLiteral("Config.dat"), "installed configuration");
  share.write(QStringLiteral("LoadType.dat"), "models");
  ASSERT_TRUE(QDir(share.path()).mkpath(QStringLiteral("help")));
  share.write(QStringLiteral("help/Veldar.html"), "<html>");
  for (const auto& [name, bytes] : Contents(share.path())) {
    // Every shared file is made read-only for owner and group, so any write into the installed
    // data would fail.
    QFile::setPermissions(share.file(name), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  }
  // This snapshot is compared at the end to show the share was left untouched.
  const auto installed = Contents(share.path());

  const QTemporaryDir home;
  // The user folder does not exist yet, so FillDataDirectory must create it.
  const QString user = QDir(home.path()).filePath(QStringLiteral("veldar"));
  QString error;
  ASSERT_TRUE(veldar::FillDataDirectory(share.path(), user, error)) << error.toStdString();
  auto created = Contents(user);
  // Any .veldar-layout file the fill leaves behind is dropped before comparing; erase does nothing
  // if it is absent.
  created.erase(QStringLiteral(".veldar-layout"));
  // Only Config.dat is copied; LoadType.dat and help/Veldar.html stay in the share.
  const std::map<QString, QByteArray> configOnly = {{QStringLiteral("Config.dat"), "installed configuration"}};
  EXPECT_EQ(created, configOnly) << "the read-only data stays shared, so upgrades reach it";
  // The copy is writable even though its source was read-only, so the source's permissions are not
  // carried over.
  EXPECT_TRUE(QFileInfo(QDir(user).filePath(QStringLiteral("Config.dat"))).isWritable())
      << "the user's copy can be saved over";

  // The user changes the configuration; the next start keeps it.
  QFile config(QDir(user).filePath(QStringLiteral("Config.dat")));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write("the user's configuration");
  config.close();
  // A second fill over an existing user Config.dat must not replace it with the installed one.
  ASSERT_TRUE(veldar::FillDataDirectory(share.path(), user, error)) << error.toStdString();
  EXPECT_EQ(Contents(user).at(QStringLiteral("Config.dat")), "the user's configuration");
  EXPECT_EQ(Contents(share.path()), installed) << "the installed data is never written";
}

// The user folder starts with a copy of LoadType.dat, a shipped file that a fill does not copy.
TEST(DataDirectory, CopiesOfShippedFilesMadeByAnEarlierFirstStartAreMovedAsideOnce) {
  const testsupport::TempDataDir share;
  share.write(QStringLiteral("Config.dat"), "installed configuration");
  share.write(QStringLiteral("LoadType.dat"), "new models");
  const testsupport::TempDataDir user;  // as an earlier version left it
  user.write(QStringLiteral("Config.dat"), "the user's configuration");
  user.write(QStringLiteral("LoadType.dat"), "old models");
  QString error;
  // The fill moves that copy into shipped-copies/ so the shared table is read again, and it leaves
  // Config.dat in place.
  ASSERT_TRUE(veldar::FillDataDirectory(share.path(), user.path(), error)) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(user.file(QStringLiteral("LoadType.dat")))) << "the shipped table is read again";
  EXPECT_EQ(user.read(QStringLiteral("shipped-copies/LoadType.dat")), "old models") << "kept for the user";
  EXPECT_EQ(user.read(QStringLiteral("Config.dat")), "the user's configuration");

  // A LoadType.dat written after the move is the user's own, and the next fill must keep it; the
  // move happens only once.
  user.write(QStringLiteral("LoadType.dat"), "the user's own models");  // on purpose, later
  ASSERT_TRUE(veldar::FillDataDirectory(share.path(), user.path(), error)) << error.toStdString();
  EXPECT_EQ(user.read(QStringLiteral("LoadType.dat")), "the user's own models");
}

TEST(DataDirectory, AFolderThatCannotBeMadeIsAnError) {
  const testsupport::TempDataDir share;
  share.write(QStringLiteral("Config.dat"), "x");
  const testsupport::TempDataDir blocker;
  blocker.write(QStringLiteral("file"), "a file where the folder should go");
  QString error;
  // The target lies below a regular file, so the folder cannot be made; the call returns false and
  // fills `error`.
  EXPECT_FALSE(veldar::FillDataDirectory(share.path(), blocker.file(QStringLiteral("file/veldar")), error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace

// Only the name of a listed file plus a dot and exactly six letters or digits is removed; seven
// characters, a hyphen, an unlisted base name, a further suffix and the three-letter .bak all
// stay.
TEST(DataDirectory, AStartRemovesTheLeftoversOfInterruptedSavesOnly) {
  QTemporaryDir folder;
  const QStringList kept = {"Config.dat", "Config.dat.bak", "Config.dat.abc1234", "Config.dat.ab-12C", "Other.dat.ab12CD",
                            "AllParam.Par", "Config.dat.ab12CD.x"};
  const QStringList leftovers = {"Config.dat.ab12CD", "AllParam.Par.Zz09aQ"};
  for (const QString& name : kept + leftovers) {
    QFile file(QDir(folder.path()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
  }
  veldar::RemoveInterruptedSaves(folder.path(), {"Config.dat", "AllParam.Par"});
  QStringList left = QDir(folder.path()).entryList(QDir::Files);
  QStringList expected = kept;
  // Both lists are sorted because entryList's order need not match the order the files were made
  // in.
  left.sort();
  expected.sort();
  EXPECT_EQ(left, expected);
}
