// Writes the seed inputs of a text fuzz target into a folder:
//   make_text_seeds command_line|settings_file|data_file <data folder> <seed folder>
#include <cstdio>
#include <fstream>
#include <string>

#include "text_seeds.h"

// Picks the seed maker named by the first argument, hands it the data folder and writes each seed
// to a file of its own name. A wrong argument count or unknown target returns 2 before anything is
// written.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_text_seeds command_line|settings_file|data_file <data> <folder>\n");
        return 2;
    }
    const std::string kind = argv[1];
    zlv::fuzz::Seeds seeds;
    if (kind == "command_line") {
        seeds = zlv::fuzz::command_line_seeds(argv[2]);
    } else if (kind == "settings_file") {
        seeds = zlv::fuzz::settings_file_seeds(argv[2]);
    } else if (kind == "data_file") {
        seeds = zlv::fuzz::data_file_seeds(argv[2]);
    } else {
        std::fprintf(stderr, "make_text_seeds: unknown target %s\n", argv[1]);
        return 2;
    }
    for (const auto& [name, bytes] : seeds) {
        // The stream does not create the folder, so it must exist; otherwise the open fails and
        // the check below ends the run with 1, leaving earlier seeds in place.
        std::ofstream out(std::string(argv[3]) + "/" + name, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_text_seeds: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
