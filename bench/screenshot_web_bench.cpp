// Screenshots as the web passes them on, the whole sweep: the samples drawn as screenshots
// (several palettes, with and without the border, 1x and 2x), saved as JPEG at everyday
// qualities, resized (bilinear, bicubic, Lanczos) and saved again as JPEG or as ImageMagick's
// dithered GIF, a 2x screenshot shrunk, the emulator's own screenshots passed on the same ways;
// and the costs the issue sets: a tall thumbnail, a picture that is no screenshot, a 1,024-frame
// animation at 1.5x and 2x. Each case runs glyphor once; its counters are the cells that come
// back wrong and the cells the load line counts uncertain (so `wrong` 0 and `uncertain` 0 is an
// exact recovery), and its time. ImageMagick's convert and Pillow (python3-pil) make the files;
// a case whose tool is missing is skipped.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/decode.h"

namespace {

const std::string work = "/tmp/glyphor-screenshot-web-bench";

struct ran {
    int status;
    std::string out;
    double seconds;
};

ran run(const std::string &command)
{
    const auto start = std::chrono::steady_clock::now();
    ran result{-1, "", 0};
    if (std::FILE *pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            result.out.append(buffer, got);
        result.status = pclose(pipe);
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

std::string glyphor()
{
    return GLYPHOR_EXE;
}

bool have(const char *tool)
{
    return run(std::string("command -v ") + tool + " >/dev/null").status == 0;
}

picture read_png(const std::string &path)
{
    picture p;
    if (std::FILE *file = std::fopen(path.c_str(), "rb")) {
        if (!decode_png(file, p).empty())
            p = picture();
        std::fclose(file);
    }
    return p;
}

// Cells of 8 x 8 pixels that differ between two pictures of a screen at scale 1; -1 when
// their sizes differ.
int differing_cells(const picture &a, const picture &b)
{
    if (a.width != b.width || a.height != b.height || a.width % 8 != 0 || a.height % 8 != 0)
        return -1;
    int cells = 0;
    for (int cy = 0; cy < a.height / 8; cy++)
        for (int cx = 0; cx < a.width / 8; cx++) {
            bool differs = false;
            for (int y = 0; y < 8 && !differs; y++)
                for (int x = 0; x < 8 * 3; x++) {
                    const std::size_t at = (static_cast<std::size_t>(cy * 8 + y) * a.width + cx * 8) * 3 + x;
                    differs |= a.rgb[at] != b.rgb[at];
                }
            cells += differs;
        }
    return cells;
}

// A step as the web takes it: a convert argument list, or a Pillow call.
struct step {
    const char *tool;  // "imagemagick" or "pillow"
    std::string args;  // convert's options, or Pillow's: "resize FILTER FACTOR", "jpeg Q", "gif"
    const char *out;   // the format written: "png", "jpg" or "gif"
};

std::string pillow(const std::string &in, const std::string &out, const std::string &args)
{
    const std::string script =
        "import sys\nfrom PIL import Image\n"
        "a = sys.argv[3].split()\np = Image.open(sys.argv[1]).convert('RGB')\n"
        "if a[0] == 'resize':\n"
        "    f = float(a[2]); p.resize((round(p.width * f), round(p.height * f)), getattr(Image, a[1])).save(sys.argv[2], 'PNG')\n"
        "elif a[0] == 'jpeg':\n    p.save(sys.argv[2], 'JPEG', quality=int(a[1]))\n"
        "else:\n    p.save(sys.argv[2], 'GIF')\n";
    std::FILE *file = std::fopen((work + "/step.py").c_str(), "w");
    std::fputs(script.c_str(), file);
    std::fclose(file);
    return "/usr/bin/python3 " + work + "/step.py " + in + " " + out + " '" + args + "'";
}

struct sweep_case {
    std::string name;
    std::string sample;   // examples/... or a screenshot file
    bool screenshot;      // the sample is the emulator's own screenshot
    const char *palette;
    bool border;
    int scale;
    std::vector<step> steps;
};

void measure(benchmark::State &state, const sweep_case &c)
{
    for (auto _ : state) {
        for (const step &s : c.steps)
            if (!have(std::string(s.tool) == "pillow" ? "/usr/bin/python3" : "convert")) {
                state.SkipWithError("tool missing");
                return;
            }
        const std::string source = c.screenshot ? c.sample : std::string(GLYPHOR_SOURCE_DIR) + "/" + c.sample;
        std::string from = work + "/shot.png";
        if (c.screenshot)
            run("cp " + source + " " + from);
        else
            run(glyphor() + " --load-tovra " + source + " --palette " + c.palette + (c.border ? " --border" : "") +
                " --scale " + std::to_string(c.scale) + " --save-png " + from);
        for (std::size_t i = 0; i < c.steps.size(); i++) {
            const step &s = c.steps[i];
            const std::string to = work + "/step" + std::to_string(i) + "." + s.out;
            run(std::string(s.tool) == "pillow" ? pillow(from, to, s.args) : "convert " + from + " " + s.args + " " + to);
            from = to;
        }
        const std::string reference = work + "/reference.png", read = work + "/read.png";
        const std::string sample = c.screenshot ? std::string(GLYPHOR_SOURCE_DIR) + "/" +
                                                      (c.name.find("harbour") != std::string::npos ? "examples/still-upper.c" : "examples/still.c")
                                                : source;
        run(glyphor() + " --load-tovra " + sample + (c.name.find("viewer") != std::string::npos ? " --background 0" : "") +
            " --save-png " + reference);
        const ran loaded = run(glyphor() + " --threads 1 --load-image " + from + " --save-png " + read);
        state.SetIterationTime(loaded.seconds);
        int exact = -1, uncertain = 0;
        const std::size_t open = loaded.out.find(" (");
        if (loaded.out.find("(exact, ") != std::string::npos)
            exact = 1000, uncertain = 0;
        else if (open == std::string::npos ||
                 std::sscanf(loaded.out.c_str() + open, " (%d cells exact, %d uncertain", &exact, &uncertain) != 2)
            exact = -1;
        const int wrong = differing_cells(read_png(reference), read_png(read));
        state.counters["wrong"] = wrong;
        state.counters["uncertain"] = exact < 0 ? -1 : uncertain;
        state.counters["fitted"] = exact < 0;  // fell back to the best fit
    }
}

std::vector<sweep_case> sweep()
{
    std::vector<sweep_case> cases;
    const struct {
        const char *sample, *name, *palette;
    } art[] = {{"examples/still.c", "welcome", "vice"}, {"examples/still-upper.c", "harbour", "glyphor"},
               {"examples/animation.c", "night", "colodore"}};
    // JPEG at everyday qualities, 1x and 2x, with and without the border, in every palette
    for (const auto &a : art)
        for (const char *palette : {"glyphor", "vice", "pepto", "colodore", "petmate"})
            for (int border = 1; border >= 0; border--)
                for (int scale = 1; scale <= 2; scale++)
                    for (int quality : {50, 60, 75, 85})
                        cases.push_back({std::string("jpeg/") + a.name + "/" + palette + (border ? "/border" : "/plain") +
                                             "/" + std::to_string(scale) + "x/q" + std::to_string(quality),
                                         a.sample, false, palette, border != 0, scale,
                                         {{"imagemagick", "-quality " + std::to_string(quality), "jpg"}}});
    // resized by a factor, then JPEG at 75 and 90
    const struct {
        const char *tool, *filter;
    } resamplers[] = {{"imagemagick", "Triangle"}, {"pillow", "BICUBIC"}, {"pillow", "LANCZOS"}, {"imagemagick", "Catrom"}};
    for (int which = 0; which < 2; which++)
        for (const char *factor : {"1.25", "1.37", "1.5", "2.5"})
            for (const auto &r : resamplers)
                for (int quality : {75, 90}) {
                    const auto &a = art[which];
                    const std::string resize = std::string(r.tool) == "pillow" ? std::string("resize ") + r.filter + " " + factor
                                                                                : std::string("-filter ") + r.filter + " -resize " +
                                                                                      std::to_string(std::atof(factor) * 100) + "%";
                    const std::string jpeg = std::string(r.tool) == "pillow" ? "jpeg " + std::to_string(quality)
                                                                              : "-quality " + std::to_string(quality);
                    cases.push_back({std::string("resized-jpeg/") + a.name + "/" + r.filter + "/" + factor + "/q" +
                                         std::to_string(quality),
                                     a.sample, false, a.palette, which == 0, 1,
                                     {{r.tool, resize, "png"}, {r.tool, jpeg, "jpg"}}});
                }
    // resized, then saved as a GIF by ImageMagick (256 colours, dithered)
    for (int which = 0; which < 2; which++)
        for (const char *factor : {"125", "150"})
            for (const char *filter : {"Catrom", "Triangle"})
                for (int border = 1; border >= 0; border--)
                    cases.push_back({std::string("resized-gif/") + art[which].name + "/" + filter + "/" + factor + "%" +
                                         (border ? "/border" : "/plain"),
                                     art[which].sample, false, art[which].palette, border != 0, 1,
                                     {{"imagemagick", std::string("-filter ") + filter + " -resize " + factor + "%", "gif"}}});
    // a 2x screenshot shrunk
    for (int which = 0; which < 2; which++)
        for (const char *factor : {"75", "90"})
            for (const char *filter : {"Triangle", "Catrom", "Lanczos"})
                cases.push_back({std::string("shrunk-2x/") + art[which].name + "/" + filter + "/" + factor + "%",
                                 art[which].sample, false, art[which].palette, true, 2,
                                 {{"imagemagick", std::string("-filter ") + filter + " -resize " + factor + "%", "png"}}});
    // the emulator's own screenshots passed on
    const std::string shots = std::string(GLYPHOR_ROM_DIR) + "/screenshots/";
    for (const char *file : {"welcome-tovra.png", "harbour-tovra.png", "welcome-viewer.png"}) {
        const std::vector<std::pair<const char *, std::vector<step>>> ways = {
            {"jpeg75", {{"imagemagick", "-quality 75", "jpg"}}},
            {"jpeg50", {{"imagemagick", "-quality 50", "jpg"}}},
            {"catrom150-jpeg85", {{"imagemagick", "-filter Catrom -resize 150% -quality 85", "jpg"}}},
            {"triangle125-gif", {{"imagemagick", "-filter Triangle -resize 125%", "gif"}}},
        };
        for (const auto &[how, steps] : ways)
            cases.push_back({std::string("emulator/") + file + "/" + how, shots + file, true, "vice", true, 1, steps});
    }
    return cases;
}

// The costs: a thumbnail of a tall busy screen (Lanczos, 100 pixels across), a picture that is
// no screenshot (per megapixel, one core), a 1,024-frame animation at 2x and at 1.5x (wall
// time on every core, and CPU time a frame).
void BM_Cost(benchmark::State &state, const std::string &what)
{
    for (auto _ : state) {
        std::string command;
        if (what == "thumbnail") {
            run("/usr/bin/python3 -c \"import random\nr=random.Random(7)\nrows=998\n"
                "f=open('" + work + "/tall.c','w')\nf.write('unsigned char frame0000[]={\\n14,0,\\n')\n"
                "f.write(',\\n'.join(','.join(str(r.randrange(256)) for _ in range(40)) for _ in range(rows))+',\\n')\n"
                "f.write(',\\n'.join(','.join(str(r.randrange(1,16)) for _ in range(40)) for _ in range(rows))+'\\n};\\n')\n"
                "f.write('// META: 40 %d C64 upper\\n' % rows)\"");
            run(glyphor() + " --load-tovra " + work + "/tall.c --border --palette vice --save-png " + work + "/tall.png");
            run(pillow(work + "/tall.png", work + "/thumb.png", "resize LANCZOS 0.2604"));
            command = glyphor() + " --threads 1 --load-image " + work + "/thumb.png";
        } else if (what == "photo-per-megapixel") {
            run("convert " + std::string(GLYPHOR_SOURCE_DIR) + "/examples/photo.png -resize 1333x750! " + work + "/photo.jpg");
            command = glyphor() + " --threads 1 --fit exact --load-image " + work + "/photo.jpg";
        } else {
            const bool half = what == "animation-1.5x";
            run(glyphor() + " --load-tovra " + std::string(GLYPHOR_SOURCE_DIR) + "/examples/animation.c --mergeanim --save-gif " +
                work + "/anim8.gif");
            run("convert " + work + "/anim8.gif -coalesce " + (half ? "-filter Triangle -resize 150%" : "-filter Point -resize 200%") +
                " " + work + "/anim8-big.gif");
            std::string copies;
            for (int i = 0; i < 128; i++)
                copies += " " + work + "/anim8-big.gif";
            run("gifsicle" + copies + " > " + work + "/anim1024.gif");
            command = glyphor() + " --load-image " + work + "/anim1024.gif";
        }
        const ran loaded = run(command);
        state.SetIterationTime(loaded.seconds);
        state.SetLabel(loaded.out.substr(0, loaded.out.find('\n')));
    }
}

const bool registered = [] {
    run("mkdir -p " + work);
    for (const sweep_case &c : sweep())
        benchmark::RegisterBenchmark(("BM_Screenshot/" + c.name).c_str(), [c](benchmark::State &state) { measure(state, c); })
            ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    for (const char *what : {"thumbnail", "photo-per-megapixel", "animation-2x", "animation-1.5x"})
        benchmark::RegisterBenchmark((std::string("BM_ScreenshotCost/") + what).c_str(),
                                     [what](benchmark::State &state) { BM_Cost(state, what); })
            ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
