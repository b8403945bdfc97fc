#include "bench/support/doors/door.h"

namespace bench::doors {

std::vector<Door> iconDoors() {
    return {};
}

}  // namespace bench::doors
