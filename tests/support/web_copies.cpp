/*
 * Runs a picture file through a chain of conversions, each in a child process. pass_on names the
 * files between the steps and hands each step to run_step, which picks the tool and turns its
 * outcome into text. An empty string means success all the way up, and the first other text ends
 * the chain.
 */
#include "support/web_copies.h"

#include <cstdio>

#include "support/run.h"

namespace {

// %g drops trailing zeros, so 50 prints as "50" where std::to_string would give "50.000000".
std::string number_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// One step from `from` to `to` (names in `dir`).
std::string run_step(const std::string &dir, const web_step &step, const std::string &from, const std::string &to)
{
    if (std::string(step.tool) == "pillow") {
        static const char script[] =
            "import sys\n"
            "from PIL import Image\n"
            "kind, source, target, filter, factor, quality = sys.argv[1:7]\n"
            "picture = Image.open(source).convert('RGB')\n"
            "if kind == 'resize':\n"
            "    size = (round(picture.width * float(factor)), round(picture.height * float(factor)))\n"
            "    picture.resize(size, getattr(Image, filter)).save(target, 'PNG')\n"
            "elif kind == 'jpeg':\n"
            "    picture.save(target, 'JPEG', quality=int(quality))\n"
            "else:\n"
            "    picture.save(target, 'GIF')\n";
        // Indexed by step.kind, so the order must follow the enum in web_step; the same holds for
        // `formats` below.
        const char *kinds[] = {"resize", "jpeg", "gif"};
        // The script unpacks six arguments, so all six are passed whatever the kind, with the
        // unused ones at their defaults.
        const run_result run = run_python_child(script, {kinds[step.kind], from, to, step.filter, number_text(step.factor),
                                                         std::to_string(step.quality)}, dir);
        if (run.err.find("No module named") != std::string::npos || run.status == -1)
            return "python3-pil is not installed";
        return run.status == 0 ? "" : "pillow failed: " + run.err;
    }
#ifdef IMAGEMAGICK_CONVERT
    // convert applies its options in order, so they stand between the input and the output; a
    // factor of 0.5 becomes "50%".
    std::vector<std::string> words = {from};
    if (step.kind == web_step::resize)
        words.insert(words.end(), {"-filter", step.filter, "-resize", number_text(step.factor * 100) + "%"});
    if (step.kind == web_step::jpeg)
        words.insert(words.end(), {"-quality", std::to_string(step.quality)});
    // The prefix sets the format whatever the file's name ends in.
    const char *formats[] = {"png:", "jpg:", "gif:"};
    words.push_back(formats[step.kind] + to);
    const run_result run = run_program_child(IMAGEMAGICK_CONVERT, words, dir);
    return run.status == 0 ? "" : "convert failed: " + run.err;
#else
    (void)dir, (void)from, (void)to;
    return "imagemagick is not installed";
#endif
}

}  // namespace

std::string pass_on(const std::string &dir, const std::string &in, const std::vector<web_step> &steps,
                    const std::string &out)
{
    std::string from = in;
    for (std::size_t i = 0; i < steps.size(); i++) {
        // Only the last step writes `out`. Three steps into a.png write a.png.step0, a.png.step1
        // and a.png; with no steps nothing is written.
        const std::string to = i + 1 == steps.size() ? out : out + ".step" + std::to_string(i);
        const std::string why = run_step(dir, steps[i], from, to);
        if (!why.empty())
            return why;
        from = to;
    }
    return "";
}
