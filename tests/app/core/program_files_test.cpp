// The data directory the build places beside the executable, read as the program reads it.
#include "app/core/program_files.h"
#include "app/core/language_ids.h"
#include "tests/app/core/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace veldar {
namespace {

// The build places this folder beside the executable, so the test reads the same files the program
// ships with.
const QString kBuiltData = QStringLiteral(VELDAR_BUILT_DATA_DIR);

TEST(ProgramFiles, BuiltDataDirectoryIsCompleteInBothLanguages) {
  // Both language ids must load a complete set; text id 1 is "Config" for 0x0409 and the other
  // language's word for 0x0804.
  for (std::uint16_t language : {std::uint16_t(0x0409), std::uint16_t(0x0804)}) {
    ProgramFiles files;
    QString error;
    ASSERT_TRUE(LoadProgramFiles(kBuiltData, language, files, error)) << error.toStdString();
    EXPECT_TRUE(files.language->found());
    EXPECT_EQ(files.language->GetText(1), language == 0x0409 ? QStringLiteral("Config") : QString::fromUtf8("配置"));
    EXPECT_FALSE(files.models.empty());
    EXPECT_TRUE(FindModel(files.models, QStringLiteral("VL150")).has_value());
    // The shipped Config.dat is expected to hold single-port mode, port index 0, 9600 baud and
    // reloading of the last parameter.
    EXPECT_TRUE(files.config.record.singlePortMode());
    EXPECT_EQ(files.config.record.portIndex(), 0);
    EXPECT_EQ(files.config.record.baudRate(), 9600);
    EXPECT_TRUE(files.config.record.reloadLastParameter());
  }
}

// Each pass copies every required file but one into a fresh folder, so the failure can only come
// from that one file.
TEST(ProgramFiles, EachMissingFileStopsTheStartWithItsName) {
  const char* required[] = {"CountryName.Txt", "English (United States)", "icon.png", "LoadType.dat", "Config.dat"};
  for (const char* missing : required) {
    testsupport::TempDataDir dir;
    for (const char* name : required) {
      // qstrcmp compares the characters, not the pointers.
      if (qstrcmp(name, missing) != 0)
        QFile::copy(QDir(kBuiltData).filePath(QString::fromLatin1(name)), dir.file(QString::fromLatin1(name)));
    }
    ProgramFiles files;
    QString error;
    EXPECT_FALSE(LoadProgramFiles(dir.path(), kLanguageEnglishUs, files, error)) << missing;
    // A missing Config.dat is matched by its whole message, including its wording; any other
    // missing file only needs its name to appear in the error.
    const QString expected = qstrcmp(missing, "Config.dat") == 0 ? QStringLiteral("Config.dat is not exist")
                                                                : QString::fromLatin1(missing);
    EXPECT_TRUE(error.contains(expected)) << missing << ": " << error.toStdString();
  }
}

}  // namespace
}  // namespace veldar
