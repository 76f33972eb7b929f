// The serial engine's own default data folder (hosts that name none): beside the executable only in
// a portable copy, whatever the folder's permissions, else the user's folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "link/serial/port_map_store.h"

namespace {

namespace fs = std::filesystem;
using loadlink::port_map_store::DefaultDataDirectory;
using loadlink::port_map_store::ExecutableDirectory;

TEST(DefaultDataDirectory, BesideTheProgramOnlyWithThePortableMarker) {
  const fs::path beside = ExecutableDirectory();
  ASSERT_FALSE(beside.empty());
  ::setenv("XDG_DATA_HOME", "/nowhere/user-data", 1);
  EXPECT_EQ(DefaultDataDirectory(), fs::path("/nowhere/user-data/veldar"))
      << "an installed program never writes beside itself, even when it may";
  const fs::path marker = beside / "veldar.portable";
  std::ofstream(marker).put('\n');
  EXPECT_EQ(DefaultDataDirectory(), beside);
  fs::remove(marker);
}

}  // namespace
