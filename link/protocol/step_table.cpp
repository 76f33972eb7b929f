/*
 * Stores and indexes the steps of a StepTable and turns a step into its RequestValues. StepValues
 * picks the fields by command family, and RequestValuesOf puts the file-name buffer in place of
 * the file-name step's values.
 */
#include "link/protocol/step_table.h"

#include <algorithm>

namespace loadlink {
namespace {

// The four even codes 64, 66, 68 and 70, one per mode of the family; odd codes in that range are
// not list steps.
bool IsListStep(int command) { return command >= 64 && command <= 70 && command % 2 == 0; }
// The four even codes from 50 to 56, in the same way.
bool IsTransient(int command) { return command >= 50 && command <= 56 && command % 2 == 0; }

}  // namespace

// Only the upper end is clamped, so a negative count is stored and leaves every index invalid.
void StepTable::SetCount(int count) { count_ = std::min(count, kCapacity); }

bool StepTable::Write(int index, const Step& step) {
  if (!ValidIndex(index)) return false;
  steps_[static_cast<std::size_t>(index)] = step;
  return true;
}

void StepTable::ReplaceWith(const Step& step) {
  // Clearing first keeps steps from an earlier table out of indexes that a later SetCount could
  // make valid again.
  steps_.fill({});
  steps_[0] = step;
  count_ = 1;
  current_ = 0;
}

const Step* StepTable::CurrentStep() const {
  return ValidIndex(current_) ? &steps_[static_cast<std::size_t>(current_)] : nullptr;
}

int StepTable::CommandAt(int index) const {
  return ValidIndex(index) ? steps_[static_cast<std::size_t>(index)].command : 0;
}

void StepTable::SetFileName(const std::string& name, int value) {
  const std::string text = name.substr(0, name.find('\0'));  // a C text ends at its NUL
  // Example: an empty name with value 3 gives "FILE3"; a 250-character name keeps its first 199.
  fileName_ = text.empty() ? "FILE" + std::to_string(value) : text.substr(0, kFileNameCapacity);
}

RequestValues StepValues(const Step& step) {
  RequestValues values{};
  values[0] = step.value1;
  if (IsListStep(step.command) || IsTransient(step.command)) {
    values[1] = step.value2;
    values[2] = step.value3;
  }
  if (IsTransient(step.command)) {
    values[3] = step.value4;
    values[4] = step.value5;
  }
  return values;
}

RequestValues StepTable::RequestValuesOf(const Step& step) const {
  if (step.command != code::ListFileName) return StepValues(step);
  RequestValues values{};
  for (std::size_t i = 0; i < values.size() && i < fileName_.size(); ++i) {
    // Each character becomes its signed value, so bytes above 127 give negative numbers; a shorter
    // name leaves the remaining values zero.
    values[i] = static_cast<signed char>(fileName_[i]);
  }
  return values;
}

}  // namespace loadlink
