// Printers of the denoise parameter records (nothing while no trace file
// is open; in flush mode the lines are written at once).
#pragma once

#include "orvanta_denoise.h"

void traceDenoiseStaticParameters(const denoise_static_parameters_t* parameters);
void traceDenoiseParameters(const denoise_parameters_t* parameters);
