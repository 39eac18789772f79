// Latitude/longitude grids: positions as offsets from the reference point
// (TRULAT, ORIENT) in grid lengths of d = XMESH * 0.009 degrees (XMESH in km,
// 111.11 km to the degree).
//
// Grids that are not world-area grids (GRDGEO.LTLNOK = 0) carry ORIENT
// shifted by -89 degrees: the working longitude is ALON - 89, brought below
// ORIENT by one turn when it lies above it, so every point of the earth
// falls east of the first column (XI >= 0) and a global grid never splits.
#include "common/blocks_grid.h"
#include "gridfile/proj_latlon.h"
#include "gridfile/projections.h"

namespace zlv {
namespace {

constexpr float kDegPerKm = 0.009f;  // degrees per km of mesh
constexpr float kShift = 89.0f;      // longitude shift of the ordinary grids

}  // namespace

void W3FBB4(float ALAT, float ALON, float XMESH, float ORIENT, float TRULAT, float& XI, float& XJ) {
    const auto& geo = GRDGEO;
    const float d = XMESH * kDegPerKm;
    XJ = (ALAT - TRULAT) / d;
    float l = ALON;
    if (geo.LTLNOK != 1) {
        l = ALON - kShift;
        if (l > ORIENT) l -= 360.0f;
    }
    XI = -(l - ORIENT) / d;
}

void W3FBB5(float XI, float XJ, float XMESH, float ORIENT, float TRULAT, float& ALAT, float& ALON) {
    const auto& geo = GRDGEO;
    const float d = XMESH * kDegPerKm;
    ALAT = TRULAT + d * XJ;
    ALON = ORIENT - d * XI;
    if (geo.LTLNOK != 1) ALON += kShift;
}

}  // namespace zlv
