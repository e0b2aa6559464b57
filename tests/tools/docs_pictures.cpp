// Writes the README's pictures into the source tree (docs/, examples/): run by
//     cmake --build build --target docs-pictures
#include <cstdio>
#include <string>

#include "support/docs_pictures.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <source tree>\n", argv[0]);
        return 1;
    }
    std::string why;
    const std::vector<docs_picture> pictures = make_docs_pictures(&why);
    if (pictures.empty()) {
        std::fprintf(stderr, "no pictures: %s\n", why.c_str());
        return 1;
    }
    for (const docs_picture &picture : pictures) {
        const std::string path = std::string(argv[1]) + "/" + picture.path;
        write_file(path, picture.content);
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
