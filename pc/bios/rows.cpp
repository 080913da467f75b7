/*
 * Holds one shared sink pointer; installing another replaces it, without ownership.
 */
#include "pc/bios/rows.h"

namespace pc::bios {

RowSink* g_row_sink = nullptr;

void set_row_sink(RowSink* sink) {
    g_row_sink = sink;
}

}  // namespace pc::bios
