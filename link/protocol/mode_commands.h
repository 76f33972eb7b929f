// Commands that come in families of one code per operation mode: the family's CC code is the
// base, and CV, CW and CR follow at steps of 2 (42, 44, 46, 48 set the CC, CV, CW, CR setpoints).
#pragma once

namespace loadlink {

inline constexpr int kModeCount = 4;  // 0 CC, 1 CV, 2 CW, 3 CR

// Whether `mode` is one of the first `modes` modes (the maxima exist for CC, CV and CW only).
inline bool ValidMode(int mode, int modes = kModeCount) { return mode >= 0 && mode < modes; }

// The code of the family member for `mode`.
inline int ModeCommand(int familyBase, int mode) { return familyBase + 2 * mode; }

}  // namespace loadlink
