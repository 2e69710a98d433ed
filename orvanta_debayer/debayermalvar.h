// HQLI demosaic: the 5x5 high-quality linear interpolation filters.
#pragma once

#include "debayer.h"

template <class Trait, int M>
class orvaDebayerMalvar : public orvaDebayer<Trait, M> {
protected:
    void runKernels(uint32_t pattern, const DebayerImageDesc* src, const DebayerImageDesc* dst) override;
};
