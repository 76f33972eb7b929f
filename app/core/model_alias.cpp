#include "app/core/model_alias.h"

namespace veldar {

namespace {

struct ModelAlias {
  const char* reported;
  const char* listedAs;
};

// Variant codes reported by some loads and the model-table code that holds their limits.
constexpr ModelAlias kAliases[] = {
    {"VL15X", "VL150"}, {"VL15A", "VL150"}, {"VL50X", "VL500"}, {"VL50A", "VL500"}, {"VM30X", "VM300"},
    {"VM30A", "VM300"}, {"VM3BX", "VM30B"}, {"VH80X", "VH800"}, {"VH80A", "VH800"},
};

// The reduced-power build of the VM300 reports the full model's code; its bar code carries "002"
// in characters 4 to 6.
constexpr const char* kSharedCode = "VM300";
constexpr const char* kReducedPowerCode = "VM30B";
constexpr const char* kReducedPowerMark = "002";

}  // namespace

QString ResolveModelCode(const QString& reportedModel, const QString& barCode) {
  const QString code = reportedModel.toUpper();
  for (const ModelAlias& alias : kAliases) {
    if (code == QLatin1String(alias.reported)) return QString::fromLatin1(alias.listedAs);
  }
  if (code == QLatin1String(kSharedCode) && barCode.mid(3, 3) == QLatin1String(kReducedPowerMark))
    return QString::fromLatin1(kReducedPowerCode);
  return code;
}

}  // namespace veldar
