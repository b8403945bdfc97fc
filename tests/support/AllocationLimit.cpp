/*
 * Wraps ns::AllocationMeter: the constructor sets its refusal size, the destructor lifts it to
 * SIZE_MAX, and available() reports counts().
 */
#include "AllocationLimit.h"

#include "platform/foundation/allocation_meter.h"

#include <cstdint>

bool AllocationLimit::available() {
    return ns::AllocationMeter::counts();
}

AllocationLimit::AllocationLimit(std::size_t mostBytes) {
    ns::AllocationMeter::refuseLargerThan(mostBytes);
}

AllocationLimit::~AllocationLimit() {
    ns::AllocationMeter::refuseLargerThan(SIZE_MAX);
}
