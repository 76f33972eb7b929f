// Applies language strings to the captions of a window's named components.
#pragma once

#include "app/core/load_source.h"

#include <QWidget>

#include <span>

namespace veldar::ui {

struct Caption {
  const char* objectName;
  int number;  // language string number
};

// Sets each named child's caption: a button's text, a group's title, a label's text, a tab's title
// (for a page of a tab widget) or a hint (names ending in ":hint"). Names not found are skipped.
void ApplyCaptions(QWidget* root, std::span<const Caption> captions, const TLoadSource& language);

}  // namespace veldar::ui
