#include "bench/support/doors/door.h"

namespace bench::doors {

std::vector<Door> jpegDoors() {
    return {};
}

}  // namespace bench::doors
