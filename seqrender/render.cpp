// A first form: nothing is written yet.
#include "seqrender/render.h"

namespace sr {

const char* format_name(Format f) {
    switch (f) {
        case Format::Png:
            return "png";
        case Format::Html:
            return "html";
        case Format::Txt:
            return "txt";
        case Format::Ans:
            return "ans";
        case Format::Gif:
            return "gif";
        case Format::Json:
            return "json";
    }
    return "";
}

RenderResult render(const RenderJob&) {
    return {false, "not rendered yet"};
}

}  // namespace sr
