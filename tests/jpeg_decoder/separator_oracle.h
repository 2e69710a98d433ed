// The first form of the restart-segment separator, kept as the oracle of the
// separator tests: the same arguments, output and statuses as splitBytestream.
#pragma once

#include "separator.h"

uint64_t referenceSplitBytestream(const uint8_t* source, uint64_t size, uint32_t mcuCount,
                                  const SeparatorTables& tables, const huffmanState_t& decodeTables,
                                  const SeparatorScan& scan, uint8_t* output, uint64_t capacity,
                                  uint32_t restartInterval);
