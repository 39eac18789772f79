// ZELVAROX32: interactive display and analysis of gridded model output.
#include "control/main_program.h"
#include "control/startup.h"
#include "platform/system.h"

int main(int argc, char** argv) {
    return zlv::plat::plat_run(argc, argv, [] { zlv::ZELVAROX32(); });
}
