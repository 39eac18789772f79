// Writes the seed grid files of the field-reader fuzz target into a folder:
//   make_field_read_seeds <folder>
#include <cstdio>
#include <fstream>

#include "fuzz/field_read_seeds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_field_read_seeds <folder>\n");
        return 2;
    }
    for (const auto& [name, bytes] : zlv::fuzz::field_read_seeds()) {
        std::ofstream out(std::string(argv[1]) + "/" + name + ".grd", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
