#include "bench/support/doors/door.h"

namespace bench::doors {

std::vector<Door> xbmDoors() {
    return {};
}

}  // namespace bench::doors
