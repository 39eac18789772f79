/* Prints the fields of the regional sample (eta.grb) that make up its
 * soundings at hour 24, rows from the south and columns from the west:
 * one line "SHORTNAME TYPEOFLEVEL LEVEL" and then one value per line.
 * Used by make_parcel_reference.py (built with gcc -leccodes). */
#include <eccodes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The same short name counts only under the level types listed for it: "t" passes on pressure
   levels and pressure layers but not at the surface. A type not listed gives 0. */
static int wanted(const char* name, const char* type) {
    if (!strcmp(type, "isobaricInhPa")) return !strcmp(name, "t") || !strcmp(name, "r") || !strcmp(name, "gh");
    if (!strcmp(type, "pressureFromGroundLayer")) return !strcmp(name, "t") || !strcmp(name, "r");
    if (!strcmp(type, "surface")) return !strcmp(name, "sp") || !strcmp(name, "orog") || !strcmp(name, "cape");
    if (!strcmp(type, "heightAboveGround")) return !strcmp(name, "2t") || !strcmp(name, "2r");
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    FILE* f = fopen(argv[1], "rb");
    if (!f) return 1;
    /* A GRIB message can pack several fields. With this on, the loop below gets a handle for each
       of them instead of only the first in the message. */
    codes_grib_multi_support_on(NULL);
    int err = 0;
    codes_handle* h;
    while ((h = codes_handle_new_from_file(NULL, f, PRODUCT_GRIB, &err))) {
        char name[64] = {0}, type[64] = {0};
        size_t a = sizeof name, b = sizeof type, n = 0;
        long level = 0, step = 0, nx = 0, ny = 0, ineg = 0, jpos = 0, jcons = 0;
        codes_get_string(h, "shortName", name, &a);
        codes_get_string(h, "typeOfLevel", type, &b);
        codes_get_long(h, "level", &level);
        codes_get_long(h, "endStep", &step);
        if (step == 24 && wanted(name, type)) {
            codes_get_long(h, "Nx", &nx);
            codes_get_long(h, "Ny", &ny);
            codes_get_long(h, "iScansNegatively", &ineg);
            codes_get_long(h, "jScansPositively", &jpos);
            codes_get_long(h, "jPointsAreConsecutive", &jcons);
            codes_get_size(h, "values", &n);
            double* v = malloc(n * sizeof *v);
            codes_get_double_array(h, "values", v, &n);
            /* nx and ny follow the level, so a reader knows that nx * ny values come next. */
            printf("%s %s %ld %ld %ld\n", name, type, level, nx, ny);
            for (long j = 0; j < ny; ++j)
                for (long i = 0; i < nx; ++i) {
                    /* i counts from the west and j from the south; each is mirrored when the file
                       scans the other way. */
                    long ii = ineg ? nx - 1 - i : i, jj = jpos ? j : ny - 1 - j;
                    /* Consecutive j points mean storage by column, else by row. With nx 3, ny 2,
                       rows stored from the north and i = j = 0, jj is 1 and src 3, the start of
                       the southern row. */
                    long src = jcons ? ii * ny + jj : jj * nx + ii;
                    printf("%.6g\n", v[src]);
                }
            free(v);
        }
        codes_handle_delete(h);
    }
    fclose(f);
    return 0;
}
