#!/usr/bin/python3
"""CAPE and CIN of every family of soundings against NCL, one thread each.

The families are those of bench/cape_families.h, 200 x 200 columns each:
ramp (the benchmark's own soundings), eta24 (the real regional run's
soundings at hour 24, repeated and perturbed), wk82 (Weisman and Klemp's
convective profile, a nearly saturated boundary layer) and tropical (a deep
moist tropical column). parcel_bench --write_families writes them, and both
sides work on those very values:

  ours  parcel_bench CapeThenCin/<family>/<parcel>/<plain|vtmp>/1thread:
        the statements CAPE and then CIN (CALCCAPE, the CIN grid worked out
        by the CAPE pass and kept) on one thread, for the most unstable
        (MUSI), surface (SBSI) and mixed-layer (MLSI) parcels, with plain
        temperatures and with VTMP (virtual temperatures)
  NCL   wrf_cape_2d (Debian's ncl-ncarg, 6.6.2): CAPE, CIN, LCL and LFC in
        one pass, one thread, of the parcel of highest equivalent potential
        temperature of the lowest 3000 m (a mean over about 500 m), with
        virtual temperatures; the mixing ratio from the dew point (Bolton
        1980 eq. 10), the pressure in Pa as NCL's own WRF scripts pass it.
        NCL has no one-pass surface or mixed-layer parcel (wrf_cape_3d lifts
        one from every level), so every one of our parcels is set against
        this pass, and the line says so.

The isentropic and potential-vorticity words run on the same families
laid on pressure levels (bench/isentropic_families.h: a global 200 x 200
latitude/longitude grid; parcel_bench writes them as <family>.lev), one
thread, each against the NCL routines that compute the same quantity
(NCL_WORDS below names them, and every line says which):

  PRES I320 F24  ours MAKTHT: the pressure of the 320 K surface, p^kappa
                 straight in theta between the two levels around it, the
                 fields read from the grid file level by level (theta from
                 TEMP, and UGRD, VGRD, MIXR, HGHT for the surface's other
                 quantities), extrapolated at most 10 hPa/K below the lowest
                 level and capped at the bottom pressure
                 NCL pot_temp + int2p_n (linear, p^kappa against theta, no
                 extrapolation) on arrays in memory
  HGHT I320 F24  ours THTAHGHT: the height straight in theta, the ground's
                 where the surface lies below the lowest level
                 NCL pot_temp + int2p_n (linear, height against theta)
  PVTA LAYR 700 500  ours CALCPV: Ertel's potential vorticity of the layer
                 (its mean wind and theta, centred differences on the map)
                 NCL pot_vort_isobaric (spherical harmonics, so a global
                 grid) on 700, 600 and 500 hPa, its 600 hPa value being the
                 layer's (its centred vertical difference is the layer's);
                 and, the same formula as ours, pot_temp + uv2vr_cfd +
                 grad_latlon_cfd (centred differences)
  IPVO LAYR I310 I330  ours CALCIPV: -g (zeta + f) dtheta/dp of the layer
                 between the 310 and 330 K surfaces (six MAKTHT calls)
                 NCL has no isentropic-layer routine: pot_temp + int2p_n
                 (p, u and v to both surfaces) + uv2vr_cfd + the layer's
                 arithmetic

Each process times its own calculation on the process's CPU time (NCL
get_cpu_time, ours CLOCK_PROCESS_CPUTIME_ID) and on the boot-time clock;
each family's NCL line gives the kernel's share of NCL's time too (its
call's page faults, far dearer on some virtual machines than on others),
and each of our parcel lines the ratio of the two times outside the
kernel as well (getrusage on our side), the figure that moves least from
machine to machine: on a machine whose page faults are dear NCL's whole
time flatters us by up to half.
The runs go in pairs, NCL and ours, alternating which goes first, the two
of a pair pinned to one core and each pair to another core (the vCPUs of a
shared machine run at different speeds); the ratio is the median of the
pairs' own ratios of CPU time, ours / NCL: below 1 ours is faster. The load
average is printed with every line; above 2 the figures are marked, as the
waits and the other programs' use of the caches move them (NCL suffers more
from load than we do, so loaded ratios flatter us): the quiet figures are
the ones that count. Every line gives besides the median of all pairs the
median of the quiet pairs alone (load at most 2 at both ends of the pair)
when there are any, and the end lists them as the figures that count.

Exits 0 with "skipped" when ncl is not installed. Build the benchmark
optimised (make bench builds it in build/).

Usage: cape_vs_ncl.py [BUILD_DIR] [PAIRS] [FAMILY ...]   (PAIRS defaults to 11)
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

FAMILIES = ["ramp", "eta24", "wk82", "tropical"]
PARCELS = [("MostUnstable", "most unstable (MUSI)"), ("Surface", "surface (SBSI)"),
           ("MixedLayer", "mixed layer (MLSI)")]
NCL_PARCEL = "wrf_cape_2d's parcel (highest theta-e of the lowest 3000 m, virtual T)"
LOAD_QUIET = 2.0

NCL_SCRIPT = r"""
begin
  nx = %(nx)d
  ny = %(ny)d
  nz = %(nz)d
  a = cbinread("%(raw)s", (/4, nz, ny, nx/), "float")
  p = a(0, :, :, :)
  z = a(1, :, :, :)
  t = a(2, :, :, :)
  td = a(3, :, :, :)
  e = 6.112 * exp(17.67 * td / (td + 243.5))
  qv = 0.622 * e / (p - e)
  tk = t + 273.15
  ter = z(0, :, :)
  psfc = p(0, :, :)
  pa = p * 100.0
  b1 = asciiread("/proc/uptime", 2, "double")
  s1 = asciiread("/proc/self/stat", -1, "string")
  c1 = get_cpu_time()
  cape = wrf_cape_2d(pa, tk, qv, z, ter, psfc, False)
  c2 = get_cpu_time()
  s2 = asciiread("/proc/self/stat", -1, "string")
  b2 = asciiread("/proc/uptime", 2, "double")
  print("NCL_BOOT_S " + sprintf("%%.3f", b2(0) - b1(0)))
  print("NCL_CPU_S " + sprintf("%%.3f", c2 - c1))
  ; the kernel's share (stime, in 1/100 s): mostly the page faults of the
  ; arrays the call makes
  print("NCL_SYS_S " + sprintf("%%.3f", 0.01 * (tofloat(str_get_field(s2(0), 15, " ")) - \
                                              tofloat(str_get_field(s1(0), 15, " ")))))
  print("NCL_MEAN_CAPE " + sprintf("%%.1f", avg(cape(0, :, :))))
  print("NCL_CAPE_POINTS " + num(cape(0, :, :) .gt. 0))
end
"""


NCL_LEVELS_SCRIPT = r"""
begin
  nx = %(nx)d
  ny = %(ny)d
  nz = %(nz)d
  a = cbinread("%(raw)s", -1, "float")
  lev = a(0:nz-1)
  n3 = nz * ny * nx
  t = onedtond(a(nz:nz+n3-1), (/nz, ny, nx/))
  z = onedtond(a(nz+n3:nz+2*n3-1), (/nz, ny, nx/))
  u = onedtond(a(nz+2*n3:nz+3*n3-1), (/nz, ny, nx/))
  v = onedtond(a(nz+3*n3:nz+4*n3-1), (/nz, ny, nx/))
  delete(a)
  lat = fspan(-90., 90., ny)
  lon = fspan(0., 360. - 360. / nx, nx)
  kap = 0.2857143
  g = 9.80616
  fc = conform_dims((/ny, nx/), 2. * 7.292116e-5 * sin(lat * 0.017453293), 0)
  k7 = ind(lev .eq. 700.)
  k6 = ind(lev .eq. 600.)
  k5 = ind(lev .eq. 500.)

  c1 = get_cpu_time()
  th = pot_temp(lev * 100., t, 0, False)
  pk = int2p_n(th, conform(t, lev ^ kap, 0), (/320./), 1, 0)
  p320 = pk ^ (1. / kap)
  c2 = get_cpu_time()
  print("NCL_WORD PRES-I320 " + sprintf("%%.4f", c2 - c1) + " " + sprintf("%%.6g", avg(abs(p320))) + " " + num(.not.ismissing(p320)))
  delete(th)

  c1 = get_cpu_time()
  th = pot_temp(lev * 100., t, 0, False)
  h320 = int2p_n(th, z, (/320./), 1, 0)
  c2 = get_cpu_time()
  print("NCL_WORD HGHT-I320 " + sprintf("%%.4f", c2 - c1) + " " + sprintf("%%.6g", avg(abs(h320))) + " " + num(.not.ismissing(h320)))
  delete(th)

  c1 = get_cpu_time()
  pv = pot_vort_isobaric((/70000., 60000., 50000./), u((/k7, k6, k5/), :, :), v((/k7, k6, k5/), :, :), t((/k7, k6, k5/), :, :), lat, 1, 0)
  c2 = get_cpu_time()
  print("NCL_WORD PVTA-700-500 " + sprintf("%%.4f", c2 - c1) + " " + sprintf("%%.6g", avg(abs(pv(1, :, :))) * 1e6) + " " + num(.not.ismissing(pv(1, :, :))))

  c1 = get_cpu_time()
  th2 = pot_temp((/70000., 50000./), t((/k7, k5/), :, :), 0, False)
  um = 0.5 * (u(k7, :, :) + u(k5, :, :))
  vm = 0.5 * (v(k7, :, :) + v(k5, :, :))
  thm = 0.5 * (th2(0, :, :) + th2(1, :, :))
  vr = uv2vr_cfd(um, vm, lat, lon, 3)
  gr = grad_latlon_cfd(thm, lat, lon, True, False)
  dp = -20000.
  pvc = -g * ((vr + fc) * (th2(1, :, :) - th2(0, :, :)) / dp - ((v(k5, :, :) - v(k7, :, :)) / dp * gr[1] - (u(k5, :, :) - u(k7, :, :)) / dp * gr[0]))
  c2 = get_cpu_time()
  print("NCL_WORD PVTA-700-500-cfd " + sprintf("%%.4f", c2 - c1) + " " + sprintf("%%.6g", avg(abs(pvc)) * 1e6) + " " + num(.not.ismissing(pvc)))
  delete(vr)

  c1 = get_cpu_time()
  th = pot_temp(lev * 100., t, 0, False)
  two = (/310., 330./)
  pk2 = int2p_n(th, conform(t, lev ^ kap, 0), two, 1, 0)
  pp = pk2 ^ (1. / kap)
  ui = int2p_n(th, u, two, 1, 0)
  vi = int2p_n(th, v, two, 1, 0)
  vr = uv2vr_cfd(0.5 * (ui(0, :, :) + ui(1, :, :)), 0.5 * (vi(0, :, :) + vi(1, :, :)), lat, lon, 3)
  ipv = g * (vr + fc) * (two(1) - two(0)) / ((pp(0, :, :) - pp(1, :, :)) * 100.)
  c2 = get_cpu_time()
  print("NCL_WORD IPVO-I310-I330 " + sprintf("%%.4f", c2 - c1) + " " + sprintf("%%.6g", avg(abs(ipv)) * 1e6) + " " + num(.not.ismissing(ipv)))
end
"""

# Our words (parcel_bench Isentropic/<family>/<name>/1thread), the statement,
# and the NCL lines each is set against: (NCL line, what NCL computes there).
LEVEL_WORDS = [
    ("PRES-I320", "PRES I320 F24",
     [("PRES-I320", "pot_temp + int2p_n (p^kappa linear in theta)")]),
    ("HGHT-I320", "HGHT I320 F24",
     [("HGHT-I320", "pot_temp + int2p_n (height linear in theta)")]),
    ("PVTA-700-500", "PVTA LAYR 700 500",
     [("PVTA-700-500", "pot_vort_isobaric on 700/600/500 hPa (spherical harmonics)"),
      ("PVTA-700-500-cfd", "pot_temp + uv2vr_cfd + grad_latlon_cfd (our formula)")]),
    ("IPVO-I310-I330", "IPVO LAYR I310 I330",
     [("IPVO-I310-I330", "pot_temp + int2p_n (p, u, v) + uv2vr_cfd (no NCL routine for it)")]),
]


def on_cpu(cpu):
    """The child's CPU: the two runs of a pair share one core."""
    return lambda: os.sched_setaffinity(0, {cpu})


def load():
    return os.getloadavg()[0]


def run_ncl(script, cpu):
    out = subprocess.run(["ncl", "-Q", "-n", script], capture_output=True, text=True,
                         preexec_fn=on_cpu(cpu)).stdout
    vals = {}
    for m in re.finditer(r"(NCL_\w+) ([0-9.eE+-]+)", out):
        vals[m.group(1)] = float(m.group(2))
    if "NCL_BOOT_S" not in vals or "NCL_CPU_S" not in vals:
        raise RuntimeError("NCL gave no time:\n" + out)
    return vals


def run_ncl_levels(script, cpu):
    """NCL line name -> (CPU s, mean |value|, points with a value)."""
    out = subprocess.run(["ncl", "-Q", "-n", script], capture_output=True, text=True,
                         preexec_fn=on_cpu(cpu)).stdout
    vals = {}
    for m in re.finditer(r"NCL_WORD (\S+) ([0-9.eE+-]+) ([0-9.eE+-]+) (\d+)", out):
        vals[m.group(1)] = (float(m.group(2)), float(m.group(3)), int(m.group(4)))
    if not vals:
        raise RuntimeError("NCL gave no time for the words:\n" + out)
    return vals


def run_ncl_pair(script, levels_script, cpu):
    """NCL's CAPE and, when the family has its levels, the words, one after the other."""
    vals = run_ncl(script, cpu)
    vals["words"] = run_ncl_levels(levels_script, cpu) if levels_script else {}
    return vals


def run_ours(bench, tmp, family, cpu):
    """Every parcel, plain and VTMP, of FAMILY on one thread, in one process."""
    out = os.path.join(tmp, "ours.json")
    pattern = "^(CapeThenCin|Isentropic)/%s/.*/1thread/" % family
    subprocess.run([bench, "--benchmark_filter=" + pattern, "--benchmark_out=" + out,
                    "--benchmark_out_format=json"],
                   capture_output=True, text=True, check=True, preexec_fn=on_cpu(cpu))
    with open(out) as f:
        runs = json.load(f)["benchmarks"]
    vals = {}
    for r in runs:
        if r.get("error_occurred"):
            continue
        parts = r["name"].split("/")
        if parts[0] == "Isentropic":
            vals[parts[2]] = r
        else:
            vals[(parts[2], parts[3])] = r
    return vals


def families_files(bench, tmp, wanted):
    """The families as parcel_bench writes them: (name, kind) -> (raw file, nx, ny, nz),
    kind "snd" the soundings, "lev" the pressure levels."""
    out = subprocess.run([bench, "--write_families=" + tmp], capture_output=True, text=True,
                         check=True).stdout
    got = {}
    for line in out.splitlines():
        path, nx, ny, nz = line.split()
        name, kind = os.path.basename(path).rsplit(".", 1)
        if name not in wanted:
            continue
        raw = os.path.join(tmp, "%s.%s.raw" % (name, kind))
        with open(path, "rb") as f, open(raw, "wb") as g:
            g.write(f.read()[12:])  # NCL reads the values without the header
        got[(name, kind)] = (raw, int(nx), int(ny), int(nz))
    return got


def medians(ours, ncl, loads):
    """(median of all pairs' ratios, median of the quiet pairs' or None, quiet pairs)."""
    ratios = [o / n for o, n in zip(ours, ncl) if n > 0]
    quiet = [o / n for o, n, l in zip(ours, ncl, loads) if n > 0 and l <= LOAD_QUIET]
    return (statistics.median(ratios) if ratios else float("nan"),
            statistics.median(quiet) if quiet else None, len(quiet))


def load_text(loads):
    """The mean load of the pairs, their range, and the LOADED mark."""
    mean = statistics.mean(loads)
    return "load %.1f (%.1f-%.1f)%s" % (mean, min(loads), max(loads),
                                        " LOADED" if mean > LOAD_QUIET else "")


def quiet_text(quiet, count):
    return ("  quiet (%d pairs) %5.2f" % (count, quiet)) if quiet is not None else "  quiet -"


def main():
    args = sys.argv[1:]
    build = args[0] if args else "build"
    pairs = int(args[1]) if len(args) > 1 else 11
    wanted = args[2:] or FAMILIES
    if shutil.which("ncl") is None:
        print("cape_vs_ncl: skipped (ncl is not installed)")
        return 0
    bench = os.path.join(build, "bench", "parcel_bench")
    if not os.access(bench, os.X_OK):
        print("cape_vs_ncl: %s not built" % bench)
        return 1
    cpus = sorted(os.sched_getaffinity(0))
    print("CAPE then CIN, 200 x 200 columns, one thread each; ratio = ours / NCL CPU time, the"
          " median of %d alternating pairs pinned to one core each (a different core each"
          " pair); below 1 ours is faster" % pairs)
    print("every one of our parcels is set against " + NCL_PARCEL)
    print("the isentropic and PV words (3 iterations of ours, the mean, one NCL run) on the same"
          " families on pressure levels, each against the NCL routines named on its line")
    loud = False
    counted = []  # the quiet figures: (family, what, ratio, pairs)
    with tempfile.TemporaryDirectory() as tmp:
        files = families_files(bench, tmp, wanted)
        for name in wanted:
            if (name, "snd") not in files:
                print("%-9s left out (parcel_bench could not make it)" % name)
                continue
            raw, nx, ny, nz = files[(name, "snd")]
            script = os.path.join(tmp, name + ".ncl")
            with open(script, "w") as f:
                f.write(NCL_SCRIPT % {"nx": nx, "ny": ny, "nz": nz, "raw": raw})
            levels_script = None
            if (name, "lev") in files:
                lraw, lnx, lny, lnz = files[(name, "lev")]
                levels_script = os.path.join(tmp, name + ".levels.ncl")
                with open(levels_script, "w") as f:
                    f.write(NCL_LEVELS_SCRIPT % {"nx": lnx, "ny": lny, "nz": lnz, "raw": lraw})
            ncl_runs, ours_runs, loads = [], [], []
            for k in range(pairs):
                cpu = cpus[k % len(cpus)]
                before = load()
                if k % 2 == 0:
                    ncl_runs.append(run_ncl_pair(script, levels_script, cpu))
                    ours_runs.append(run_ours(bench, tmp, name, cpu))
                else:
                    ours_runs.append(run_ours(bench, tmp, name, cpu))
                    ncl_runs.append(run_ncl_pair(script, levels_script, cpu))
                loads.append(max(before, load()))  # a pair is quiet when both ends are
            avg_load = statistics.mean(loads)
            loud = loud or avg_load > LOAD_QUIET
            nc = statistics.median(r["NCL_CPU_S"] for r in ncl_runs)
            # The kernel's share of NCL's time (the page faults of the arrays
            # the call makes) depends on the machine far more than the rest:
            # on some virtual machines a page fault costs microseconds.
            sys_s = [r["NCL_SYS_S"] for r in ncl_runs if "NCL_SYS_S" in r]
            kernel = ("%.3f s of it in the kernel" % statistics.median(sys_s)
                      if len(sys_s) == len(ncl_runs) else "its kernel share not read")
            # NCL's time outside the kernel, pair by pair.
            ncl_user = ([r["NCL_CPU_S"] - r["NCL_SYS_S"] for r in ncl_runs]
                        if len(sys_s) == len(ncl_runs) else None)
            print("%s (%d levels): NCL wrf_cape_2d %.3f s CPU (%s), mean CAPE %.0f J/kg at %d"
                  " points; %s%s"
                  % (name, nz, nc, kernel, ncl_runs[0]["NCL_MEAN_CAPE"], ncl_runs[0]["NCL_CAPE_POINTS"],
                     load_text(loads),
                     "  (LOADED: not a quiet figure)" if avg_load > LOAD_QUIET else ""))
            for parcel, what in PARCELS:
                for kind in ("plain", "vtmp"):
                    if (parcel, kind) not in ours_runs[0]:
                        continue
                    ours_cpu = [o[(parcel, kind)]["cpu_s"] for o in ours_runs]
                    ratio, quiet, nq = medians(ours_cpu, [r["NCL_CPU_S"] for r in ncl_runs],
                                               loads)
                    ob = statistics.median(o[(parcel, kind)]["boot_s"] for o in ours_runs)
                    om = ours_runs[0][(parcel, kind)]
                    user_text, user_quiet = "", None
                    # Only where both sides give their time outside the kernel
                    # (a parcel_bench without user_s gives no such line).
                    if ncl_user is not None and all("user_s" in o[(parcel, kind)]
                                                    for o in ours_runs):
                        ours_user = [o[(parcel, kind)]["user_s"] for o in ours_runs]
                        user_ratio, user_quiet, _ = medians(ours_user, ncl_user, loads)
                        user_text = "  (both outside the kernel %5.2f%s)" % (
                            user_ratio, "" if user_quiet is None else ", quiet %5.2f" % user_quiet)
                    print("  %-9s %-22s %-5s ours %6.3f s CPU (%6.3f s clock) / NCL %6.3f s"
                          " = %5.2f%s%s   %s  mean CAPE %6.0f at %6d points  vs NCL's"
                          " wrf_cape_2d parcel"
                          % (name, what, kind, statistics.median(ours_cpu), ob, nc, ratio,
                             quiet_text(quiet, nq), user_text, load_text(loads), om["mean_cape"],
                             om["cape_points"]))
                    if quiet is not None:
                        counted.append((name, "%s %s" % (what, kind), quiet, nq))
                    if user_quiet is not None:
                        counted.append((name, "%s %s, both outside the kernel" % (what, kind),
                                        user_quiet, nq))
            if levels_script is None:
                print("  %-9s the isentropic and PV words left out (no levels)" % name)
                continue
            for word, statement, against in LEVEL_WORDS:
                if word not in ours_runs[0]:
                    print("  %-9s %-20s left out (parcel_bench could not run it)" % (name, statement))
                    continue
                ours_cpu = [o[word]["cpu_s"] for o in ours_runs]
                om = ours_runs[0][word]
                for line, what in against:
                    if line not in ncl_runs[0]["words"]:
                        print("  %-9s %-20s NCL gave no %s" % (name, statement, line))
                        continue
                    ncl_cpu = [r["words"][line][0] for r in ncl_runs]
                    ratio, quiet, nq = medians(ours_cpu, ncl_cpu, loads)
                    _, nmean, npoints = ncl_runs[0]["words"][line]
                    print("  %-9s %-20s ours %7.4f s CPU / NCL %7.4f s = %6.3f%s   %s"
                          "  mean |value| ours %.4g at %d points, NCL %.4g at %d  vs NCL's %s"
                          % (name, statement, statistics.median(ours_cpu),
                             statistics.median(ncl_cpu), ratio, quiet_text(quiet, nq),
                             load_text(loads), om["mean_abs"], om["points"], nmean, npoints,
                             what))
                    if quiet is not None:
                        counted.append((name, "%s vs %s" % (statement, line), quiet, nq))
    if loud:
        print("WARNING: the load average was above %.0f during some families: their ratios are"
              " not quiet figures; the figures taken at a load of %.0f or below are the ones that"
              " count" % (LOAD_QUIET, LOAD_QUIET))
    if counted:
        print("The quiet figures (pairs at a load of %.0f or below), the ones that count:"
              % LOAD_QUIET)
        for name, what, ratio, nq in counted:
            print("  %-9s %-45s %6.3f  (%d pairs)" % (name, what, ratio, nq))
    else:
        print("No pair ran at a load of %.0f or below: there is no quiet figure; run again on a"
              " quiet machine for the figures that count" % LOAD_QUIET)
    print("""The parcels differ:
  ours  MUSI: the point of highest wet-bulb potential temperature of the
        lowest 150 hPa (1-hPa steps); SBSI: the lowest level; MLSI: the
        mean potential temperature and humidity of the lowest 100 hPa;
        each lifted dry to its LCL and then along Stipanuk's saturated
        adiabat; buoyancy from plain temperatures, virtual ones with VTMP;
        CAPE the positive area from the LFC to the EL
  NCL   the parcel of highest equivalent potential temperature of the lowest
        3000 m above the ground, a mean over a layer about 500 m deep;
        buoyancy from virtual temperatures; the moist ascent from NCL's
        pseudo-adiabat table (psadilookup.dat)
The words differ from NCL's routines as the head of this script says: ours
read and unpack their fields from the grid file (NCL's arrays are in
memory), MAKTHT extrapolates below the lowest level, pot_vort_isobaric
takes each level's own wind and spherical-harmonic derivatives, and NCL
reads the values as written, ours as the file's packing gives them back.""")
    return 0


if __name__ == "__main__":
    sys.exit(main())
