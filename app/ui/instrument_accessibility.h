// Accessible interfaces of the custom-drawn instruments, so that screen readers and desktop test
// tools read what the panel shows: a readout's caption and its shown value with the unit, a lamp's
// caption, hint and whether it is lit, the knob's setpoint with its unit and range, and each trend
// plot as a chart (its name and description come from the plot itself).
#pragma once

namespace veldar::ui {

// Installs the interfaces' factory once; the instruments' constructors call it, so every instance
// is covered before anything asks for its interface.
void InstallInstrumentAccessibility();

}  // namespace veldar::ui
