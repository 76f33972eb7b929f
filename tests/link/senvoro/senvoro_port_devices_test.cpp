// Where a host tells Senvoro to find its serial devices, as it tells Tavrix: a data folder of its
// choice whose Ports.map names the devices, or a device path given a COM number.
#include <fstream>

#include "link/protocol/frame_codec.h"
#include "tests/link/senvoro/senvoro_fixture.h"

namespace {

using senvorotest::SenvoroFixture;
namespace code = loadlink::code;

class PortDevices : public SenvoroFixture {
 protected:
  ~PortDevices() override {
    senvoro::ClearPortDevices();
    senvoro::SetPortDataDirectory(dataDir.string());
  }
  // A simulated load that the fixture's own Ports.map does not name.
  loadsim::SimulatedPort& UnmappedLoad() {
    loadsim::SimulatedPortOptions options;
    options.startUnderPcControl = true;
    unmapped = std::make_unique<loadsim::SimulatedPort>(options);
    return *unmapped;
  }
  bool Answers(int com) {
    if (ctrl->SetLoadCommOpen(static_cast<std::int16_t>(com), 9600, 0) == 0) return false;
    ctrl->SetLoadReadInputDatas(static_cast<std::int16_t>(com));
    return Exchange(com, 0, code::ReadInputs);
  }
  std::unique_ptr<loadsim::SimulatedPort> unmapped;
};

TEST_F(PortDevices, TheHostsDataFolderNamesTheDevices) {
  const std::string device = UnmappedLoad().devicePath();
  const std::filesystem::path chosen = root / "chosen";
  std::filesystem::create_directories(chosen);
  std::ofstream(chosen / "Ports.map") << "COM4=" << device << "\n";
  EXPECT_EQ(ctrl->SetLoadCommOpen(4, 9600, 0), 0) << "the environment's folder does not name COM4";
  senvoro::SetPortDataDirectory(chosen.string());
  EXPECT_TRUE(Answers(4));
}

TEST_F(PortDevices, ADevicePathGivenACOMNumberOpensAheadOfTheMap) {
  senvoro::SetPortDevice(6, UnmappedLoad().devicePath());
  EXPECT_TRUE(Answers(6));
  ctrl->SetLoadStopComm(6);
  senvoro::ClearPortDevices();
  EXPECT_EQ(ctrl->SetLoadCommOpen(6, 9600, 0), 0) << "cleared";
}

}  // namespace
