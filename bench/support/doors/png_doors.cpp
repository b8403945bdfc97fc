#include "bench/support/doors/door.h"

namespace bench::doors {

std::vector<Door> pngDoors() {
    return {};
}

}  // namespace bench::doors
