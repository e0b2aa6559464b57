/*
 * Runs other programs' PNG readers as child processes and turns what they produce into a
 * png_report. Each reader does its work only where the build defined the macro for its tool;
 * elsewhere it returns the default report, with ran false. Otherwise ran is set and tool_complaint
 * judges the run, and the two decoders go on to the pixels only when there is no complaint.
 */
#include "support/png_reader.h"

#include <sstream>

#include "support/run.h"

namespace {

// Hands its results over as files in the output folder. Warnings are raised as errors, so a file
// that Pillow would merely warn about makes the script fail and ends up in the complaint.
const char pillow_script[] = R"(
import sys, warnings
warnings.simplefilter('error')
from PIL import Image
path, out = sys.argv[1], sys.argv[2]
with Image.open(path) as im:
    im.load()
    with open(out + '/indices', 'wb') as f:
        f.write(im.tobytes())
    with open(out + '/palette', 'wb') as f:
        f.write(bytes(im.getpalette() or []))
    with open(out + '/info.txt', 'w') as f:
        f.write('%s %d %d\n%s' % (im.mode, im.size[0], im.size[1], im.info.get('Software', '')))
)";

}  // namespace

png_report pillow_png_read(const std::string &png_path)
{
    png_report report;
#ifdef SYSTEM_PYTHON
    temp_dir dir;
    const run_result run = run_python_child(pillow_script, {png_path, dir.path}, dir.path);
    report.ran = true;
    report.complaint = tool_complaint(run, "Pillow");
    if (!report.complaint.empty())
        return report;
    const bytes info = read_file(dir.file("info.txt"));
    std::istringstream lines(std::string(info.begin(), info.end()));
    lines >> report.mode >> report.width >> report.height;
    // Skips the line break left behind the height; otherwise getline would return an empty line
    // instead of the software text.
    lines.ignore(1);
    std::getline(lines, report.software);
    report.indices = read_file(dir.file("indices"));
    report.palette = read_file(dir.file("palette"));
#else
    (void)png_path;
#endif
    return report;
}

png_report pngtopnm_read(const std::string &png_path)
{
    png_report report;
#ifdef PNGTOPNM_EXECUTABLE
    temp_dir dir;
    const run_result run = run_program_child(PNGTOPNM_EXECUTABLE, {png_path}, dir.path);
    report.ran = true;
    report.complaint = tool_complaint(run, "pngtopnm");
    if (!report.complaint.empty())
        return report;
    // A binary PPM: "P6", width, height, 255, one white-space byte, then the pixels.
    std::istringstream head(run.out);
    std::string magic;
    int maximum = 0;
    head >> magic >> report.width >> report.height >> maximum;
    if (magic != "P6" || maximum != 255) {
        report.complaint = "pngtopnm wrote " + magic + " with maximum " + std::to_string(maximum);
        return report;
    }
    // Extraction stops right behind the maximum, and just one byte is skipped, as the next may be
    // a pixel that looks like white space. After "P6\n2 1\n255\n" tellg gives 10 and the pixels
    // start at 11.
    const std::size_t start = static_cast<std::size_t>(head.tellg()) + 1;
    report.rgb.assign(run.out.begin() + static_cast<std::ptrdiff_t>(start), run.out.end());
#else
    (void)png_path;
#endif
    return report;
}

png_report pngcheck_read(const std::string &png_path)
{
    png_report report;
#ifdef PNGCHECK_EXECUTABLE
    temp_dir dir;
    const run_result run = run_program_child(PNGCHECK_EXECUTABLE, {"-v", "-t", png_path}, dir.path);
    report.ran = true;
    report.complaint = tool_complaint(run, "pngcheck");
    // Set even when there is a complaint.
    report.summary = run.out;
#else
    (void)png_path;
#endif
    return report;
}
