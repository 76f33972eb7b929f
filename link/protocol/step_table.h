// A link control's table of 200 request steps, its steps count and current step, and the list file
// name buffer the file-name step sends; turns a step into the request record of the frame builder.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/protocol/frame_codec.h"

namespace loadlink {

// A step with command 0 is empty: never written, or cleared by a setter that refused its values.
// The frame builder knows no command 0, so sending an empty step sends nothing.
struct Step {
  int command = 0;
  double value1 = 0;
  double value2 = 0;  // list steps and transients only
  double value3 = 0;
  double value4 = 0;  // transients only
  int value5 = 0;
};

// The request record of a step: value1 for most codes, value1..3 for list steps, value1..5 for
// transients. The file-name step takes its characters from the table's buffer instead.
RequestValues StepValues(const Step& step);

class StepTable {
 public:
  static constexpr int kCapacity = 200;
  static constexpr std::size_t kFileNameCapacity = 199;  // a 200-character buffer with its terminator

  // Counts above the capacity are clamped to it; a negative count leaves no valid index.
  void SetCount(int count);
  int Count() const { return count_; }
  bool ValidIndex(int index) const { return index >= 0 && index < count_; }
  // Writes step `index` when it is valid; false (nothing written) otherwise.
  bool Write(int index, const Step& step);
  // Replaces the whole table with the one step.
  void ReplaceWith(const Step& step);

  void SetCurrent(int index) { current_ = index; }
  int Current() const { return current_; }
  // The current step when it is valid.
  const Step* CurrentStep() const;
  // The command code of step `index`; 0 when the step is empty or the index is not valid.
  int CommandAt(int index) const;

  // Empty names become "FILE<value>"; longer names are cut to the buffer.
  void SetFileName(const std::string& name, int value);
  const std::string& FileName() const { return fileName_; }

  // The request record of a step; for the file-name step, the first ten characters of the buffer.
  RequestValues RequestValuesOf(const Step& step) const;

 private:
  std::array<Step, kCapacity> steps_{};
  int count_ = 0;
  int current_ = 0;
  std::string fileName_;
};

}  // namespace loadlink
