// seqrender: art and captures rendered to pictures, pages, text and animations.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("seqrender " ULV_VERSION "\n");
        return 0;
    }
    std::fprintf(stderr, "seqrender: not built yet\n");
    return 2;
}
