#include "bench/support/doors/door.h"

namespace bench::doors {

std::vector<Door> tiffDoors() {
    return {};
}

}  // namespace bench::doors
