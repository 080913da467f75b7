/*
 * Holds the one shared Settings record, built on first use.
 */
#include "pc/settings.h"

namespace pc {

Settings& settings() {
    static Settings s;
    return s;
}

}  // namespace pc
