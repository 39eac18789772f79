// Writes the seed inputs of the map cache or the page replay fuzz target
// into a folder:
//   make_map_page_seeds map_cache|page_replay <seed folder>
#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz/map_cache_entry.h"
#include "fuzz/page_replay_entry.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_map_page_seeds map_cache|page_replay <folder>\n");
        return 2;
    }
    const std::string kind = argv[1];
    std::vector<std::pair<std::string, std::string>> seeds;
    if (kind == "map_cache") {
        seeds = zlv::fuzz::map_cache_seeds();
    } else if (kind == "page_replay") {
        seeds = zlv::fuzz::page_replay_seeds();
    } else {
        std::fprintf(stderr, "make_map_page_seeds: unknown target %s\n", argv[1]);
        return 2;
    }
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(std::string(argv[2]) + "/" + name, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_map_page_seeds: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
