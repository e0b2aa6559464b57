// Writes glyphor's bash completion from its option table and usage text, so that every option
// is completed as soon as it is in the table: file names after <filename>, the palette,
// assembler or fitting method names after <name>, nothing after numbers, texts and prefixes.
// Run by the build; the script is installed with the program.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/options.h"
#include "core/palettes.h"
#include "formats/formats.h"
#include "image/best_fit_cost.h"

namespace {

// The placeholder after `name` at the start of a usage line ("<filename>"), or "".
std::string placeholder_of(const char *name)
{
    const std::string usage = usage_text;
    const std::string start = std::string("\n") + name + " ";
    const std::size_t line = usage.find(start);
    if (line == std::string::npos)
        return "";
    const std::size_t first = line + start.size();
    if (usage[first] != '<')
        return "";
    return usage.substr(first, usage.find('>', first) + 1 - first);
}

// The options whose argument a placeholder names, as a bash case pattern ("--a|--b").
struct argument_kind {
    const char *placeholder;
    std::string options;
};

void add_option(std::string &pattern, const char *name)
{
    pattern += pattern.empty() ? "" : "|";
    pattern += name;
}

// A pattern that matches no option keeps an empty group valid bash.
std::string pattern_of(const std::string &options)
{
    return options.empty() ? std::string("--no-such-option") : options;
}

std::string palette_names()
{
    std::string names;
    for (std::size_t i = 0; i < palette_count; i++)
        names += (i == 0 ? "" : " ") + std::string(palettes[i].name);
    return names;
}

std::string assembler_names()
{
    std::string names;
    for (std::size_t i = 0; assembler_name(i) != nullptr; i++)
        names += (i == 0 ? "" : " ") + std::string(assembler_name(i));
    return names;
}

std::string fit_method_names()
{
    std::string names;
    for (int i = 0; i < fit_method_count; i++)
        names += (i == 0 ? "" : " ") + std::string(fit_methods[i].name);
    return names;
}

// The words an option's <name> argument may be.
struct named_argument {
    const char *option;
    std::string (*names)();
};
const named_argument named_arguments[] = {
    {"--palette", palette_names},
    {"--assembler", assembler_names},
    {"--fit", fit_method_names},
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: glyphor_completion <output file>\n");
        return 2;
    }
    argument_kind kinds[] = {{"<filename>", {}}, {"<name>", {}}, {"<num>", {}}, {"<ms>", {}},
                             {"<text>", {}}, {"<prefix>", {}}};
    std::string all;
    std::string with_argument;
    std::string name_branches;
    for (std::size_t i = 0; i < option_count; i++) {
        const option_entry &option = option_table[i];
        all += (i == 0 ? "" : " ") + std::string(option.name);
        if (!option.takes_argument)
            continue;
        const std::string placeholder = placeholder_of(option.name);
        argument_kind *kind = nullptr;
        for (argument_kind &k : kinds)
            if (placeholder == k.placeholder)
                kind = &k;
        if (kind == nullptr) {
            std::fprintf(stderr, "glyphor_completion: no completion for '%s' of %s\n",
                         placeholder.c_str(), option.name);
            return 1;
        }
        add_option(kind->options, option.name);
        add_option(with_argument, option.name);
        if (kind != &kinds[1])
            continue;
        // One branch for each option with a <name>, offering its own words.
        const named_argument *named = nullptr;
        for (const named_argument &n : named_arguments)
            if (std::strcmp(n.option, option.name) == 0)
                named = &n;
        if (named == nullptr) {
            std::fprintf(stderr, "glyphor_completion: no names for %s\n", option.name);
            return 1;
        }
        name_branches += std::string("        ") + named->option +
                         ")\n            COMPREPLY=($(compgen -W \"" + named->names() +
                         "\" -- \"$cur\")) ;;\n";
    }

    std::FILE *out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "# bash completion for glyphor, made from its option table at build time\n"
                 "_glyphor()\n"
                 "{\n"
                 "    local cur=${COMP_WORDS[COMP_CWORD]} word option=\"\"\n"
                 "    # The option whose argument the word is: every word after an option that\n"
                 "    # takes one is its argument, whatever it looks like.\n"
                 "    for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
                 "        if [[ -n $option ]]; then\n"
                 "            option=\"\"\n"
                 "            continue\n"
                 "        fi\n"
                 "        case $word in\n"
                 "            %s) option=$word ;;\n"
                 "        esac\n"
                 "    done\n"
                 "    case $option in\n"
                 "        %s)\n"
                 "            compopt -o filenames 2>/dev/null\n"
                 "            COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
                 "%s"
                 "        \"\")\n"
                 "            COMPREPLY=($(compgen -W \"%s\" -- \"$cur\")) ;;\n"
                 "        *)\n"
                 "            COMPREPLY=() ;;\n"
                 "    esac\n"
                 "}\n"
                 "complete -F _glyphor glyphor\n",
                 pattern_of(with_argument).c_str(), pattern_of(kinds[0].options).c_str(),
                 name_branches.c_str(), all.c_str());
    return std::fclose(out) == 0 ? 0 : 1;
}
