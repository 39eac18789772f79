// PRINTPS NAME: the print command "BATCH\PRINTPS" of the program's
// PostScript printing. Reads the plot page "PRTFIL\NAME.SVG" of the working
// folder, draws it as one PostScript page and hands it to the default
// printer (CUPS lp); without a printer the job is left in "PRTFIL" as
// NAME-001.PS (the next free number). Silent; the exit status is the result:
//   0 printed, 1 no plain page name given, 2 the page file cannot be read,
//   3 no printer: the job was written to PRTFIL, 4 no printer and the job
//   could not be written either.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "plot/page_postscript.h"
#include "plot/print_job.h"
#include "plot/printing.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 2 || !zlv::plat::is_plain_name(argv[1])) return 1;
    const std::string name = argv[1];
    const fs::path file = zlv::plat::resolve_existing("PRTFIL\\" + name + ".SVG");
    std::ifstream in(file, std::ios::binary);
    if (!in) return 2;
    const std::vector<char> page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return 2;

    const std::string document = zlv::page_postscript(page, "ZELVAROX32 PAGE " + name);
    switch (zlv::deliver_print_job(document, name).kind) {
        case zlv::JobOutcome::Kind::Printed: return 0;
        case zlv::JobOutcome::Kind::Filed: return zlv::kPrintPsFiled;
        case zlv::JobOutcome::Kind::Lost: return zlv::kPrintPsNotFiled;
    }
    return zlv::kPrintPsNotFiled;
}
