// The two front doors of the projection arithmetic: W3FB04 (earth to grid)
// and W3FB05 (grid to earth) for the active grid, chosen by GRDGEO.PROJ.
//
//   PROJ            earth to grid        grid to earth       XI, XJ are
//   blanks, "NPST"  W3FBA4               W3FBA5              offsets from the pole
//   "LTLN"          W3FBB4               W3FBB5              offsets from (TRULAT, ORIENT)
//   "NLCC"          W3FBC4 (ALAT1/ALON1) W3FBC5              grid coordinates, first point (1, 1)
//   "MERC"          GDSWIZ01 (KGDS, -1)  GDSWIZ01 (KGDS, 1)  grid coordinates, first point (1, 1)
//   anything else   outputs unchanged
#include "common/blocks_grid.h"
#include "gridfile/proj_internal.h"
#include "gridfile/proj_lambert.h"
#include "gridfile/proj_latlon.h"
#include "gridfile/proj_mercator.h"
#include "gridfile/proj_polar_stereo.h"
#include "gridfile/projections.h"

namespace zlv {
namespace {

enum class Family { Polar, LatLon, Lambert, Mercator, Other };

Family family(const Text<4>& proj) {
    if (proj.blank() || proj == "NPST") return Family::Polar;
    if (proj == "LTLN") return Family::LatLon;
    if (proj == "NLCC") return Family::Lambert;
    if (proj == "MERC") return Family::Mercator;
    return Family::Other;
}

}  // namespace

void reset_projection_memory() {
    proj_detail::reset_polar_memory();
    proj_detail::reset_lambert_memory();
}

void W3FB04(float ALAT, float ALON, float XMESH, float ORIENT, float TRULAT, float& XI, float& XJ) {
    const auto& geo = GRDGEO;
    const auto& gds = GDSCOM;
    switch (family(geo.PROJ)) {
        case Family::Polar:
            W3FBA4(ALAT, ALON, XMESH, ORIENT, TRULAT, XI, XJ);
            break;
        case Family::LatLon:
            W3FBB4(ALAT, ALON, XMESH, ORIENT, TRULAT, XI, XJ);
            break;
        case Family::Lambert:
            W3FBC4(ALAT, ALON, geo.ALAT1, geo.ALON1, XMESH, ORIENT, TRULAT, XI, XJ);
            break;
        case Family::Mercator: {
            float lat = ALAT, lon = ALON;
            GDSWIZ01(gds.KGDS, -1, XI, XJ, lat, lon);
            break;
        }
        case Family::Other:
            break;
    }
}

void W3FB05(float XI, float XJ, float XMESH, float ORIENT, float TRULAT, float& ALAT, float& ALON) {
    const auto& geo = GRDGEO;
    const auto& gds = GDSCOM;
    switch (family(geo.PROJ)) {
        case Family::Polar:
            W3FBA5(XI, XJ, XMESH, ORIENT, TRULAT, ALAT, ALON);
            break;
        case Family::LatLon:
            W3FBB5(XI, XJ, XMESH, ORIENT, TRULAT, ALAT, ALON);
            break;
        case Family::Lambert: {
            int32_t ierr = 0;  // the grid-to-earth status is not passed on
            W3FBC5(XI, XJ, geo.ALAT1, geo.ALON1, XMESH, ORIENT, TRULAT, ALAT, ALON, ierr);
            break;
        }
        case Family::Mercator: {
            float x = XI, y = XJ;
            GDSWIZ01(gds.KGDS, 1, x, y, ALAT, ALON);
            break;
        }
        case Family::Other:
            break;
    }
}

}  // namespace zlv
