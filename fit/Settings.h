// SPDX-License-Identifier: MIT
#pragma once

#include "fit/GlowFit.h"
#include "fit/NoiseModel.h"
#include "model/SettingRange.h"

namespace tsc {

// The ranges of a fit's settings, one home for the command line, the
// library and the analyzer (the escape rate's gamma: kGammaRange in
// model/TrapLevels.h).

// Heating rates a glow curve is measured at, with room on both sides (TSC
// ramps of a few mK/s, flash heating at hundreds of K/s); far beyond them
// the frequency factor and the charge overflow.
inline constexpr TSettingRange kHeatingRateRange{1e-6, 1e6, "a rate", "K/s"};
// The error model's terms (NoiseModel.h says why these bounds).
inline constexpr TSettingRange kModelErrorRange{0, kMaxModelError, "a fraction", ""};
inline constexpr TSettingRange kTemperatureErrorRange{0, kMaxTemperatureError, "kelvins", ""};
// A start's energy and kinetic order: the fit's own bounds (GlowFit.h).
inline constexpr TSettingRange kStartEnergyRange{kMinEnergy, kMaxEnergy, "an energy", "eV"};
inline constexpr TSettingRange kStartOrderRange{1, 2, "a kinetic order b", ""};
// A sample's thermal lag behind its thermocouple: seconds in a reader's
// oven; a quarter of an hour and more is no lag but a broken contact.
inline constexpr TSettingRange kThermalLagRange{0, 1000, "a time constant", "s"};
// The temperatures a method is given (Bucci and Fieschi's range, a
// preheat's Tstop): a measured curve's own, from a cryostat's few kelvins to
// the hottest reader's oven, with room on both sides.
inline constexpr TSettingRange kMethodTemperatureRange{1, 5000, "a temperature", "K"};

} // namespace tsc
