// The machine's one-minute load average, printed beside benchmark figures
// taken on a shared machine.
#pragma once

#include <cstdio>

namespace benchload {

inline double oneMinute() {
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

}  // namespace benchload
