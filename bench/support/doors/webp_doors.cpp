#include "bench/support/doors/door.h"

namespace bench::doors {

std::vector<Door> webpDoors() {
    return {};
}

}  // namespace bench::doors
