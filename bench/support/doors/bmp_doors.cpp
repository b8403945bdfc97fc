#include "bench/support/doors/door.h"

namespace bench::doors {

std::vector<Door> bmpDoors() {
    return {};
}

}  // namespace bench::doors
