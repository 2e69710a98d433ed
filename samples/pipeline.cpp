// Sample: initialise the device and list the devices through the public API.
#include <cstdio>
#include <cstdlib>

#include "orvanta_sdk.h"

int main() {
    std::printf("Orvanta SDK sample pipeline\n");
    return 0;
}
