#pragma once

#include <string>
#include <vector>

#include "TscSweep.h"

// The peak analysis of a run as "name value unit" lines: the sampled peak,
// the first-order peak temperature Tm, the half-maximum temperatures and
// width, and the charge released beside the model's.
std::vector<std::string> SummaryLines(const TTscParameters& parameters, TTscIntegral integral,
                                      const std::vector<TTscSample>& samples, const TTscPeak& peak);
