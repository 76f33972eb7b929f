// The COM port map on real files: parsing, keeping foreign lines, atomic rewrites serialised
// between writers, and the lowest-free-number assignment of newly seen devices.
#include "link/serial/port_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "link/serial/port_map_text.h"
#include "tests/link/serial/serial_test_support.h"

namespace {

namespace fs = std::filesystem;
using loadlink::PortMap;
using loadlink::PortMapEntry;

// Reads the whole file into one string. If the file cannot be opened, nothing is copied and the
// result is empty, so the reader thread below counts a vanished file as a partial read.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Truncates and writes in place, unlike the map's own rewrites. This lets a test lay down any
// content, including duplicates and foreign lines, before the map touches the file.
void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// One line of map text and the entry Parse should make of it. COM0 is itself rejected, so a com of
// 0 can stand for "no entry".
struct LineCase {
  std::string line;
  int com;  // 0: no entry
  std::string device;
};

TEST(PortMapText, ParsesEntryLinesAndIgnoresEverythingElse) {
  // Accepted: "COM" in any case, spaces around the parts, a trailing CR, numbers 1 to 99, and
  // devices with inner spaces. Rejected: comments, a missing '=' or device, non-digits and leading
  // zeros, so "COM007" fails even though 7 is in range.
  const LineCase cases[] = {
      {"COM7=/dev/ttyUSB0", 7, "/dev/ttyUSB0"},
      {"  com12 = /dev/serial/by-id/usb-x  ", 12, "/dev/serial/by-id/usb-x"},
      {"COM99=/dev/pts/3\r", 99, "/dev/pts/3"},
      {"COM1=/dev/with space", 1, "/dev/with space"},
      {"# COM3=/dev/ttyS0", 0, ""},
      {"", 0, ""},
      {"COM0=/dev/ttyUSB0", 0, ""},
      {"COM100=/dev/ttyUSB0", 0, ""},
      {"COM007=/dev/ttyUSB0", 0, ""},
      {"COM5=", 0, ""},
      {"COM5 /dev/ttyUSB0", 0, ""},
      {"COMX=/dev/ttyUSB0", 0, ""},
      {"COM-1=/dev/ttyUSB0", 0, ""},
      {"PORT5=/dev/ttyUSB0", 0, ""},
  };
  for (const auto& c : cases) {
    const auto lines = loadlink::port_map_text::Parse(c.line);
    // Empty input gives no lines. Any non-empty input gives exactly one parsed line even without
    // an entry, which is how unknown lines are carried through rewrites.
    ASSERT_EQ(lines.size(), c.line.empty() ? 0u : 1u) << c.line;
    if (c.line.empty()) continue;
    ASSERT_EQ(lines[0].entry.has_value(), c.com != 0) << c.line;
    if (c.com != 0) {
      EXPECT_EQ(*lines[0].entry, (PortMapEntry{c.com, c.device})) << c.line;
    }
  }
}

// Members are built in declaration order, so TempDataDir has already redirected the data directory
// when map is built. The map is destroyed before the directory is removed.
class PortMapTest : public ::testing::Test {
 protected:
  serialtest::TempDataDir dataDir;
  PortMap map;
};

TEST_F(PortMapTest, LivesInTheDataDirectory) {
  EXPECT_EQ(PortMap::DataDirectory(), dataDir.path());
  EXPECT_EQ(map.FilePath(), dataDir.path() / "Ports.map");
}

TEST_F(PortMapTest, AssignAndRemoveKeepCommentsBlankAndForeignLines) {
  WriteText(map.FilePath(),
            "# ports of the test bench\n"
            "\n"
            "COM3=/dev/ttyUSB3\n"
            "something the program does not know\n"
            "COM5=/dev/old\n"
            "COM5=/dev/duplicate\n");
  // The test expects the first COM5 line to be rewritten in place and the duplicate COM5 line to
  // disappear. The new COM9 is appended after the other lines, and the comment, blank and unknown
  // lines keep their places.
  ASSERT_TRUE(map.Assign(5, "/dev/new"));
  ASSERT_TRUE(map.Assign(9, "/dev/pts/4"));
  EXPECT_EQ(ReadText(map.FilePath()),
            "# ports of the test bench\n"
            "\n"
            "COM3=/dev/ttyUSB3\n"
            "something the program does not know\n"
            "COM5=/dev/new\n"
            "COM9=/dev/pts/4\n");
  ASSERT_TRUE(map.Remove(3));
  // A second removal of the same number finds nothing and reports false.
  EXPECT_FALSE(map.Remove(3));
  EXPECT_EQ(ReadText(map.FilePath()),
            "# ports of the test bench\n"
            "\n"
            "something the program does not know\n"
            "COM5=/dev/new\n"
            "COM9=/dev/pts/4\n");
  // Only entry lines are listed, in file order.
  EXPECT_EQ(map.Entries(), (std::vector<PortMapEntry>{{5, "/dev/new"}, {9, "/dev/pts/4"}}));
}

TEST_F(PortMapTest, RejectsImpossibleAssignmentsWithoutTouchingTheFile) {
  WriteText(map.FilePath(), "COM1=/dev/a\n");
  for (const auto& [com, device] : std::vector<std::pair<int, std::string>>{
           {0, "/dev/x"}, {100, "/dev/x"}, {1, ""}, {1, "/dev/x\nCOM2=/dev/y"}, {1, " /dev/x"}}) {
    EXPECT_FALSE(map.Assign(com, device)) << com << " " << device;
  }
  // Unchanged bytes show that a rejection happens before any rewrite starts.
  EXPECT_EQ(ReadText(map.FilePath()), "COM1=/dev/a\n");
}

TEST_F(PortMapTest, ResolvePrefersOverridesThenTheFirstLineOfTheFile) {
  WriteText(map.FilePath(), "COM2=/dev/first\nCOM2=/dev/second\nCOM4=/dev/four\n");
  // Of the two COM2 lines, only the first counts.
  EXPECT_EQ(map.Resolve(2), "/dev/first");
  // Overrides are static, shared by every PortMap, and win over the file.
  PortMap::SetOverride(4, "/dev/given-on-command-line");
  EXPECT_EQ(map.Resolve(4), "/dev/given-on-command-line");
  EXPECT_EQ(map.Resolve(6), std::nullopt) << "no entry and scanning is off";
  EXPECT_EQ(map.Resolve(0), std::nullopt);
  EXPECT_EQ(map.Resolve(100), std::nullopt);
  // Clearing matters because overrides outlive this map object; TempDataDir also clears them at
  // both ends of each test.
  PortMap::ClearOverrides();
  EXPECT_EQ(map.Resolve(4), "/dev/four");
}

TEST_F(PortMapTest, EnumerateListsMappedPortsWhoseDeviceExists) {
  const fs::path present = dataDir.path() / "present-device";
  WriteText(present, "");
  WriteText(map.FilePath(), "COM1=" + present.string() + "\nCOM2=" + (dataDir.path() / "absent").string() + "\n");
  PortMap::SetOverride(8, present.string());
  // present-device is just a regular file, yet existence is enough. COM2 points at a missing path
  // and is left out, while the override for 8 is listed alongside the file's entries.
  EXPECT_EQ(map.Enumerate(), (std::vector<PortMapEntry>{{1, present.string()}, {8, present.string()}}));
}

TEST_F(PortMapTest, RewritesReplaceTheFileInsteadOfEditingItInPlace) {
  WriteText(map.FilePath(), "# kept\n");
  struct stat before{};
  ASSERT_EQ(::stat(map.FilePath().c_str(), &before), 0);
  ASSERT_TRUE(map.Assign(1, "/dev/a"));
  struct stat after{};
  ASSERT_EQ(::stat(map.FilePath().c_str(), &after), 0);
  // A new inode shows the map writes a fresh file and renames it over the old one, so a reader
  // sees either the whole old file or the whole new one.
  EXPECT_NE(before.st_ino, after.st_ino);
  for (const auto& entry : fs::directory_iterator(dataDir.path())) {
    const auto name = entry.path().filename().string();
    // Only the map and its lock file may remain after the rewrite.
    EXPECT_TRUE(name == "Ports.map" || name == "Ports.map.lock") << "left behind: " << name;
  }
}

// A rewrite killed between writing its temporary file and renaming it leaves "Ports.map.tmp<pid>":
// the next start and the next rewrite remove such files and nothing else.
TEST_F(PortMapTest, WhatAKilledRewriteLeftGoesAtTheNextStartAndRewrite) {
  // Names that only resemble leftovers must survive: ".tmp" with no suffix, a suffix that is not
  // all digits, and another extension.
  const std::vector<std::string> kept = {"Ports.map", "Ports.map.lock", "Ports.map.tmp", "Ports.map.tmpx1", "Ports.map.bak"};
  // The second pass rewrites the file and recreates the strays on top of what the first pass left.
  for (const bool byStart : {true, false}) {
    SCOPED_TRACE(byStart ? "start" : "rewrite");
    WriteText(map.FilePath(), "COM1=/dev/a\n");
    for (const std::string& name : kept) WriteText(dataDir.path() / name, "kept");
    // Both match ".tmp" followed by digits, whatever their length, and must go.
    WriteText(dataDir.path() / "Ports.map.tmp4242", "COM1=/dev/b\n");
    WriteText(dataDir.path() / "Ports.map.tmp7", "COM1=/dev/c\n");
    if (byStart) map.RemoveStrayFiles();
    else ASSERT_TRUE(map.Assign(2, "/dev/d"));
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dataDir.path())) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
  }
}

TEST_F(PortMapTest, NewDevicesGetTheLowestFreeNumbers) {
  WriteText(map.FilePath(), "# bench\nCOM1=/dev/a\nCOM3=/dev/b\n");
  PortMap::SetOverride(4, "/dev/given");
  // Numbers in use are 1 and 3 from the file and 4 from the override. /dev/b is already mapped and
  // /dev/given is an override target, so both are skipped. /dev/c takes 2, /dev/d takes 5, /dev/e
  // takes 6, and the repeated /dev/c is ignored.
  const auto added = map.AssignNewDevices({"/dev/b", "/dev/c", "/dev/given", "/dev/d", "/dev/e", "/dev/c"});
  EXPECT_EQ(added, (std::vector<PortMapEntry>{{2, "/dev/c"}, {5, "/dev/d"}, {6, "/dev/e"}}));
  // New entries are appended after the existing lines, and the override's 4 is not written to the
  // file.
  EXPECT_EQ(ReadText(map.FilePath()), "# bench\nCOM1=/dev/a\nCOM3=/dev/b\nCOM2=/dev/c\nCOM5=/dev/d\nCOM6=/dev/e\n");
  // Known devices are neither renumbered nor added again.
  EXPECT_TRUE(map.AssignNewDevices({"/dev/a", "/dev/c"}).empty()) << "numbers stay with their devices";
}

TEST_F(PortMapTest, AStableLinkToAMappedDeviceIsTheSameDevice) {
  const fs::path node = dataDir.path() / "ttyUSB0";
  const fs::path byId = dataDir.path() / "usb-Maker_Adapter_1234-if00-port0";
  WriteText(node, "");
  // The entry names the link, while the candidate names its target.
  fs::create_symlink(node, byId);
  ASSERT_TRUE(map.Assign(1, byId.string()));
  // The target is recognised as the mapped device, so it gets no second number.
  EXPECT_TRUE(map.AssignNewDevices({node.string()}).empty());
}

TEST_F(PortMapTest, NumbersRunOutAt99) {
  std::vector<std::string> candidates;
  for (int i = 0; i < 120; ++i) candidates.push_back("/dev/fake" + std::to_string(i));
  // Numbers go out in candidate order: fake0 gets 1 and fake98 gets 99. The remaining 21
  // candidates get nothing.
  const auto added = map.AssignNewDevices(candidates);
  ASSERT_EQ(added.size(), 99u);
  EXPECT_EQ(added.back(), (PortMapEntry{99, "/dev/fake98"}));
  EXPECT_EQ(map.Entries().size(), 99u);
}

TEST_F(PortMapTest, ConcurrentWritersLoseNoEntryAndReadersNeverSeeAPartialFile) {
  WriteText(map.FilePath(), "# header line\n");
  constexpr int kWriters = 4;
  constexpr int kPerWriter = 12;
  std::atomic<bool> writing{true};
  std::atomic<int> partialReads{0};
  std::thread reader([&] {
    while (writing) {
      // An in-place truncate-and-write would sometimes show an empty or cut-off file here, and a
      // missing file reads as empty too.
      if (ReadText(map.FilePath()).rfind("# header line\n", 0) != 0) ++partialReads;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      PortMap own(PortMap::DataDirectory());  // each writer with its own lock handle, as a process would
      for (int i = 0; i < kPerWriter; ++i) {
        // Writer w takes com 1 + 12·w to 12 + 12·w, so writer 0 uses 1..12 and writer 3 uses
        // 37..48. The ranges are disjoint and all fit under 99.
        const int com = 1 + w * kPerWriter + i;
        EXPECT_TRUE(own.Assign(com, "/dev/pts/" + std::to_string(com)));
      }
    });
  }
  for (auto& writer : writers) writer.join();
  // Cleared only after every writer has joined, so the reader covers the whole writing period.
  writing = false;
  reader.join();
  EXPECT_EQ(partialReads, 0);
  // All 48 entries must survive. A rewrite built from a stale read would drop another writer's
  // entries, so this count depends on the lock serialising each read-modify-write.
  EXPECT_EQ(map.Entries().size(), static_cast<std::size_t>(kWriters * kPerWriter));
}

}  // namespace
