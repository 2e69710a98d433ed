// Printers of the denoise parameter records.
#include "denoisetrace.h"

#include <string>

#include "trace.h"
#include "tracefile.h"

namespace {

// A value outside the four cases gives null, which enumLine turns into a numeric line, so a value
// without a case here still shows up in the trace as its code.
const char* thresholdFunctionText(int32_t f) {
    switch (f) {
        case ORVA_THRESHOLD_FUNCTION_UNKNOWN: return "ORVA_THRESHOLD_FUNCTION_UNKNOWN";
        case ORVA_THRESHOLD_FUNCTION_HARD: return "ORVA_THRESHOLD_FUNCTION_HARD";
        case ORVA_THRESHOLD_FUNCTION_SOFT: return "ORVA_THRESHOLD_FUNCTION_SOFT";
        case ORVA_THRESHOLD_FUNCTION_GARROTE: return "ORVA_THRESHOLD_FUNCTION_GARROTE";
        default: return nullptr;
    }
}

const char* waveletText(int32_t w) {
    switch (w) {
        case ORVA_WAVELET_CDF97: return "ORVA_WAVELET_CDF97";
        case ORVA_WAVELET_CDF53: return "ORVA_WAVELET_CDF53";
        default: return nullptr;
    }
}

// "\t<name>: <text>\n", or "\t<name>: code = <value>\n" (signed).
void enumLine(std::string& out, const char* name, int32_t value, const char* text) {
    if (text)
        traceFormatInto(out, "\t%s: %s\n", name, text);
    else
        traceFormatInto(out, "\t%s: code = %d\n", name, value);
}

}  // namespace

void traceDenoiseStaticParameters(const denoise_static_parameters_t* p) {
    // Returns before the text is built, so a run with no open trace file does no formatting.
    if (!traceIsOpen()) return;
    std::string text;
    if (!p) {
        text = "\tdenoise_static_parameters_t: NULL\n";
    } else {
        text = "\tdenoise_static_parameters_t:\n";
        enumLine(text, "\tThreshold Function:", p->thresholdFunction, thresholdFunctionText(p->thresholdFunction));
        enumLine(text, "\tWavelet:", p->wavelet, waveletText(p->wavelet));
    }
    // The record is gathered in one string and appended by one call; the flush follows it, so that
    // flush mode covers the whole record.
    traceAppendText(text);
    traceFlushImmediate();
}

void traceDenoiseParameters(const denoise_parameters_t* p) {
    if (!traceIsOpen()) return;
    std::string text;
    if (!p) {
        text = "\tdenoise_parameters_t: NULL\n";
    } else {
        text = "\tdenoise_parameters_t:\n";
        traceFormatInto(text, "\t\tChannels: %d\n", p->levels);
        traceFormatInto(text, "\t\tThreshold: %.3f %.3f %.3f\n", double(p->threshold[0]), double(p->threshold[1]),
                        double(p->threshold[2]));
        static const char* const heads[3] = {"\t\tThresholds per level Y = ", "\n\t\tThresholds per level Cb = ",
                                             "\n\t\tThresholds per level Cr = "};
        // The table is indexed [level][column] but printed by column, giving three lines of 11
        // values. The second and third headings start with a newline that ends the line before
        // them, and the newline after the loop ends the last one.
        for (int column = 0; column < 3; ++column) {
            text += heads[column];
            // All 11 rows are printed, whatever p->levels says.
            for (int row = 0; row < 11; ++row)
                traceFormatInto(text, "%.1f ", double(p->thresholdsPerLevel[row][column]));
        }
        text += "\n";
    }
    traceAppendText(text);
    traceFlushImmediate();
}
