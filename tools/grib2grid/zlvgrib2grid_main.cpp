// zlvgrib2grid: converts the GRIB edition 1 or 2 messages of one file into a
// grid data file (version 1 or 2).
//
// Usage: zlvgrib2grid [options] INPUT.grb OUTPUT.GRD
//   --version 1|2        output format version (default 2)
//   --id XXXX            grid identifier; its fourth character is the grid
//                        letter that "GRIB\GRID.DAT" must list (default 255Z)
//   --levels L1,L2,...   keep only these levels ("500,850,SFC,MSL,2M"); the
//                        map fields at " SFC" are always written
//   --records-per-field B  split each field over B records (default: 1, or
//                        the fewest that keep a record within 32766 bytes)
//   --quiet              no field listing on standard output
//
// Every message on the grid of the first usable message whose parameter has
// a code (see grib_codes.cpp) becomes one field at its forecast hour (the
// end of an accumulation); rows are stored from the south (a south polar
// grid turned half a turn, as the program lays it out), winds along the
// grid axes. The map fields "ALON", "ALAT", "FFFF", "DMAP" and "EDIR" are
// added at " SFC", hour 0, first in the file. The mesh is scaled from the
// earth of the GRIB to the program's sphere, so that the program places
// every point where the GRIB does; a warning tells when that cannot be done
// closely (an ellipsoidal earth). FIELD-MAPPING.md lists the codes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "grib2grid/grib_codes.h"
#include "grib2grid/grib_messages.h"
#include "gridwrite/grid_file_writer.h"
#include "gridwrite/map_grid.h"

namespace gw = zlv::gridwrite;
namespace gg = zlv::grib2grid;

namespace {

int usage(const std::string& why) {
    std::fprintf(stderr, "zlvgrib2grid: %s\nusage: zlvgrib2grid [--version 1|2] [--id XXXX] "
                 "[--levels L1,L2] [--records-per-field B] [--quiet] INPUT OUTPUT\n", why.c_str());
    return 2;
}

struct Pending {
    gw::Field field;
    bool earth_relative_wind = false;
    bool is_u = false, is_v = false;
};

}  // namespace

int main(int argc, char** argv) {
    int version = 2, records_per_field = 0;
    bool quiet = false;
    gw::Code4 grid_id = gw::code4("255Z");
    std::set<gw::Code4> keep_levels;
    std::vector<std::string> paths;
    for (int a = 1; a < argc; ++a) {
        std::string_view k = argv[a];
        auto val = [&]() -> std::string { return (a + 1 < argc) ? std::string(argv[++a]) : std::string(); };
        if (k == "--version") {
            version = std::atoi(val().c_str());
            if (version != 1 && version != 2) return usage("--version must be 1 or 2");
        } else if (k == "--id") {
            std::string id = val();
            if (id.size() != 4) return usage("--id needs four characters");
            grid_id = gw::code4(id);
        } else if (k == "--levels") {
            std::string list = val() + ",", cur;
            for (char c : list) {
                if (c != ',') { cur += c; continue; }
                if (cur.empty()) continue;
                auto lev = gg::parse_level_word(cur);
                if (!lev) return usage("bad level word '" + cur + "'");
                keep_levels.insert(*lev);
                cur.clear();
            }
        } else if (k == "--records-per-field") {
            records_per_field = std::atoi(val().c_str());
            if (records_per_field < 1) return usage("--records-per-field must be at least 1");
        } else if (k == "--quiet") {
            quiet = true;
        } else if (!k.empty() && k[0] == '-') {
            return usage("unknown option " + std::string(k));
        } else {
            paths.emplace_back(k);
        }
    }
    if (paths.size() != 2) return usage("need an input and an output file");

    std::vector<gg::GribMessage> messages;
    std::string error;
    if (!gg::read_grib_file(paths[0], messages, error)) {
        std::fprintf(stderr, "zlvgrib2grid: %s\n", error.c_str());
        return 1;
    }

    // The grid of the file: that of the first usable message.
    const gg::GribMessage* first = nullptr;
    std::map<std::string, int> skipped;
    for (const auto& m : messages) {
        if (!gg::map_grib_field(m.key)) {
            ++skipped[m.key.short_name + "/" + m.key.type_of_level];
        } else if (!m.grid_ok) {
            ++skipped[m.key.short_name + "/" + m.key.type_of_level + " (" + m.grid_problem + ")"];
        } else if (!first) {
            first = &m;
        }
    }
    if (!first) {
        std::fprintf(stderr, "zlvgrib2grid: %s holds no field on a usable grid\n", paths[0].c_str());
        return 1;
    }
    const gw::GridDef grid = first->grid;
    if (grid.nx > 32767 || grid.ny > 32767) {
        std::fprintf(stderr, "zlvgrib2grid: grid too large\n");
        return 1;
    }
    // The program's sphere can match an ellipsoid only approximately.
    constexpr double kPositionTolerance = 0.01;  // degrees of arc, about 1 km
    if (first->position_error_deg > kPositionTolerance) {
        std::fprintf(stderr,
                     "zlvgrib2grid: warning: grid points lie up to %.3f degrees from their GRIB "
                     "positions on the program's sphere%s\n",
                     first->position_error_deg, first->earth_oblate ? " (the GRIB's earth is an ellipsoid)" : "");
    } else if (first->earth_oblate && first->position_error_deg < 0 && grid.proj != gw::Projection::LatLon) {
        std::fprintf(stderr,
                     "zlvgrib2grid: warning: the GRIB's earth is an ellipsoid: on the program's sphere "
                     "the grid points lie only near their GRIB positions (ecCodes gives none to compare)\n");
    }

    gw::FileDesc desc;
    desc.version = version;
    desc.grid_id = grid_id;
    desc.year = static_cast<int16_t>(first->data_date / 10000);
    desc.month = static_cast<int16_t>(first->data_date / 100 % 100);
    desc.day = static_cast<int16_t>(first->data_date % 100);
    desc.hour = static_cast<int16_t>(first->data_time / 100);
    desc.xs = 1;
    desc.xe = static_cast<int16_t>(grid.nx);
    desc.ys = 1;
    desc.ye = static_cast<int16_t>(grid.ny);
    desc.gds = gw::gds_words(grid);

    // Map fields first.
    const gw::Code4 sfc = gw::code4(" SFC");
    const gw::MapFields map = gw::map_fields(grid);
    auto add_map = [&](const char* code, const std::vector<float>& v) {
        gw::Field f;
        f.parm = gw::code4(code);
        f.level = sfc;
        f.hour = 0;
        f.values = v;
        desc.fields.push_back(std::move(f));
    };
    add_map("ALON", map.alon);
    add_map("ALAT", map.alat);
    add_map("FFFF", map.ffff);
    add_map("DMAP", map.dmap);
    add_map("EDIR", map.edir);

    std::vector<Pending> fields;
    std::set<std::tuple<gw::Code4, gw::Code4, int>> seen;
    for (const auto& c : desc.fields) seen.insert({c.parm, c.level, c.hour});
    long filled_fields = 0;
    for (const auto& m : messages) {
        auto mapped = gg::map_grib_field(m.key);
        if (!mapped || !m.grid_ok) continue;
        if (!gg::same_grid(m.grid, grid)) {
            ++skipped[m.key.short_name + "/" + m.key.type_of_level + " (another grid)"];
            continue;
        }
        if (!keep_levels.empty() && !keep_levels.count(mapped->level)) continue;
        if (m.key.end_step < -1 || m.key.end_step > 32767) {
            ++skipped[m.key.short_name + " (forecast hour out of range)"];
            continue;
        }
        const int hour = static_cast<int>(m.key.end_step);
        if (!seen.insert({mapped->parm, mapped->level, hour}).second) {
            ++skipped[m.key.short_name + "/" + m.key.type_of_level + " (duplicate)"];
            continue;
        }
        Pending p;
        p.field.parm = mapped->parm;
        p.field.level = mapped->level;
        p.field.hour = static_cast<int16_t>(hour);
        p.field.values = m.values;
        // Winds along the axes of a south polar grid: the stored grid is
        // turned half a turn (gridwrite/map_grid.h), so its axes point the
        // other way.
        const double sign =
            (grid.south_pole && m.uv_relative_to_grid && (mapped->is_u || mapped->is_v)) ? -1.0 : 1.0;
        for (float& v : p.field.values) {
            if (v < gw::kMissingInput) v = static_cast<float>(sign * (v * mapped->scale + mapped->offset));
        }
        if (m.missing_points > 0) ++filled_fields;
        p.is_u = mapped->is_u;
        p.is_v = mapped->is_v;
        p.earth_relative_wind = !m.uv_relative_to_grid;
        fields.push_back(std::move(p));
    }

    // Earth-relative wind pairs are turned along the grid axes.
    for (auto& u : fields) {
        if (!u.is_u || !u.earth_relative_wind) continue;
        for (auto& v : fields) {
            if (v.is_v && v.earth_relative_wind && v.field.level == u.field.level &&
                v.field.hour == u.field.hour) {
                gw::rotate_winds_to_grid(grid, u.field.values, v.field.values);
                v.earth_relative_wind = false;
                break;
            }
        }
        u.earth_relative_wind = false;
    }
    for (auto& p : fields) desc.fields.push_back(std::move(p.field));

    // Records per field: one, unless the record would exceed 32766 bytes.
    if (records_per_field == 0) {
        records_per_field = 1;
        while (gw::record_sizes(grid.nx, grid.ny, records_per_field, version).record_length > 32766)
            ++records_per_field;
    }
    desc.records_per_field = records_per_field;

    gw::WriteResult r = gw::write_grid_file(paths[1], desc);
    if (!r.ok) {
        std::fprintf(stderr, "zlvgrib2grid: %s\n", r.error.c_str());
        return 1;
    }
    if (!quiet) {
        std::printf("zlvgrib2grid: %s -> %s: version %d, grid %d x %d, %zu fields, RL %d, B %d, F %d, LAST %d\n",
                    paths[0].c_str(), paths[1].c_str(), version, grid.nx, grid.ny, r.fields.size(),
                    r.record_length, records_per_field, r.slots, r.last);
        std::map<std::string, std::set<std::string>> by_code;
        std::set<int> hours;
        for (const auto& f : r.fields) {
            by_code[gw::code_text(f.parm)].insert(gw::code_text(f.level));
            hours.insert(f.hour);
        }
        for (const auto& [code, levels] : by_code) {
            std::printf("  %s:", code.c_str());
            for (const auto& l : levels) std::printf(" [%s]", l.c_str());
            std::printf("\n");
        }
        if (first->earth_radius_m > 0)
            std::printf("  earth: %s, radius %.3f km on the mesh\n",
                        first->earth_oblate ? "ellipsoid" : "sphere", first->earth_radius_m * 0.001);
        if (first->position_error_deg >= 0)
            std::printf("  grid points within %.6f degrees of the GRIB's positions\n",
                        first->position_error_deg);
        std::printf("  hours:");
        for (int h : hours) std::printf(" %d", h);
        std::printf("\n");
        if (filled_fields > 0)
            std::printf("  %ld fields had missing points, filled from their neighbours\n", filled_fields);
        for (const auto& [what, n] : skipped) std::printf("  skipped %d x %s\n", n, what.c_str());
    }
    return 0;
}
