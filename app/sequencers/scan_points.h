// The sweep's point list: from Start to Stop in equal steps, the last point exactly Stop.
#pragma once

#include <QVector>

#include <cstdint>

namespace veldar {

// The most points one sweep may have; longer lists are refused (Count 0).
inline constexpr std::int32_t kMostScanPoints = 1'000'000;

struct TScanVoltage {
  double Start = 0;
  double Step = 0;  // negative when sweeping downward
  double Stop = 0;
  QVector<double> Points;
  std::int32_t Count = 0;
};

// Step 0 (or a value that is not finite) gives no points. The number of steps is
// (Stop - Start) / Step rounded half to even; a positive step sweeps downward when Stop is below
// Start.
TScanVoltage BuildScanPoints(double start, double stop, double step);

}  // namespace veldar
