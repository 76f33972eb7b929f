// A loadctl test with a data folder of its own in the test's temporary directory (the built model
// table copied in) and a simulated VL150 under PC control whose pseudo-terminal is linked there as
// "load".
#pragma once

#include "sim/simulated_port.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace loadctltest {

class SimulatedLoadTest : public ::testing::Test {
 protected:
  // `options` beyond the model, the PC control and the link: the source, the battery's speed, ...
  explicit SimulatedLoadTest(const std::string& folderPrefix, loadsim::SimulatedPortOptions options = {})
      : dir_(std::filesystem::path(::testing::TempDir()) / (folderPrefix + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    std::filesystem::copy_file(std::filesystem::path(VELDAR_BUILT_DATA_DIR) / "LoadType.dat", dir_ / "LoadType.dat",
                               std::filesystem::copy_options::overwrite_existing);
    options.model = "VL150";
    options.startUnderPcControl = true;
    options.linkPath = dir_ / "load";
    load_ = std::make_unique<loadsim::SimulatedPort>(options);
  }
  ~SimulatedLoadTest() override {
    load_.reset();
    std::filesystem::remove_all(dir_);
  }

  // loadctl's arguments `args` with the data folder and the load's device in front.
  std::vector<std::string> WithLoad(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--data-dir", dir_.string(), "--device", (dir_ / "load").string()});
    return args;
  }

  std::filesystem::path dir_;
  std::unique_ptr<loadsim::SimulatedPort> load_;
};

}  // namespace loadctltest
