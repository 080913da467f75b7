// A first form: nothing is read yet.
#include "seqrender/art.h"

namespace sr {

bool read_art(std::span<const std::uint8_t>, const std::string&, const ReadOptions&, ArtInfo&,
              out::Cells&, DrawListener*, std::uint64_t, std::string& err) {
    err = "not read yet";
    return false;
}

}  // namespace sr
