// Writes the game's icon as PNG files for the install: make_icons DIR SIZE... writes
// DIR/SIZExSIZE.png for each size. Run at build time (see cmake/install.cmake).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <stb_image_write.h>

#include "content/game_icon.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icons DIR SIZE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "make_icons: bad size '%s'\n", argv[i]);
            return 2;
        }
        const std::string path = std::string(argv[1]) + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
        const auto pixels = vorland::content::gameIconPixels(size);
        if (!stbi_write_png(path.c_str(), size, size, 4, pixels.data(), size * 4)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
