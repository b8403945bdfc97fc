#include "bench/support/doors/door.h"

namespace bench::doors {

std::vector<Door> gifDoors() {
    return {};
}

}  // namespace bench::doors
