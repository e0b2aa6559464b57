#include "support/seq_corpus.h"

#include <random>

#include "petscii/petscii.h"

namespace {

constexpr int streams_per_kind = 16;
constexpr int row_width = 40;

// Printable PETSCII codes artists draw with: the graphics blocks and lines, letters, digits.
unsigned char art_code(std::mt19937 &rng)
{
    switch (rng() % 4) {
    case 0:
        return static_cast<unsigned char>(160 + rng() % 32);  // shifted graphics, 160 the solid
    case 1:
        return static_cast<unsigned char>(96 + rng() % 32);
    case 2:
        return static_cast<unsigned char>(65 + rng() % 26);
    default:
        return static_cast<unsigned char>(rng() % 3 ? 32 : 48 + rng() % 10);
    }
}

unsigned char colour_code(std::mt19937 &rng)
{
    return colortopetscii[rng() % petscii_colors];
}

struct writer {
    std::mt19937 rng;
    bytes out;

    void put(unsigned char byte) { out.push_back(byte); }

    // A quote as editors write it: the second quote ends quote mode and the delete takes it
    // back, so the rest of the line must still be blank.
    void put_quote()
    {
        put(petscii_quote);
        put(petscii_quote);
        put(petscii_delete);
    }

    // One row of art: runs of one colour, some reversed, each with its colour code before it.
    // Rows shorter than the screen end in a return; full rows run on into the next.
    void art_row(int length, bool pad)
    {
        int x = 0;
        bool reversed = false;
        while (x < length) {
            const int run = 1 + static_cast<int>(rng() % 8);
            put(colour_code(rng));
            const bool reverse = rng() % 4 == 0;
            if (reverse != reversed)
                put(reverse ? petscii_reverse_on : petscii_reverse_off);
            reversed = reverse;
            for (int i = 0; i < run && x < length; i++, x++) {
                if (rng() % 12 == 0)
                    put_quote();
                else
                    put(art_code(rng));
            }
        }
        if (pad) {
            if (reversed)
                put(petscii_reverse_off);
            for (; x < row_width; x++)
                put(petscii_space);
        }
        if (x < row_width)
            put(petscii_return);
    }

    void art(int rows, bool pad)
    {
        for (int r = 0; r < rows; r++) {
            const unsigned roll = rng() % 10;
            const int length = roll < 3 ? row_width : roll < 4 ? 0 : 1 + static_cast<int>(rng() % row_width);
            art_row(length, pad);
        }
    }

    void text(const char *line)
    {
        for (const char *c = line; *c != '\0'; c++)
            put(static_cast<unsigned char>(*c));
    }

    // A board's menu: a reversed title bar, entries of one colour each, blank lines between.
    void menu(int entries)
    {
        put(colour_code(rng));
        put(petscii_reverse_on);
        text("          MAIN MENU          ");
        put(petscii_return);
        put(petscii_return);
        for (int i = 0; i < entries; i++) {
            put(colour_code(rng));
            text("  [");
            put(static_cast<unsigned char>(65 + i));
            text("] ");
            put(colour_code(rng));
            const int words = 1 + static_cast<int>(rng() % 3);
            for (int w = 0; w < words; w++) {
                for (int n = 3 + static_cast<int>(rng() % 6); n > 0; n--)
                    put(static_cast<unsigned char>(65 + rng() % 26));
                put(petscii_space);
            }
            if (rng() % 4 == 0) {
                put(petscii_quote);  // "quoted" titles: the closing quote ends quote mode
                text("NEW");
                put(petscii_quote);
            }
            put(petscii_return);
            if (rng() % 2 == 0)
                put(petscii_return);
        }
    }
};

}  // namespace

std::vector<corpus_stream> wild_seq_corpus()
{
    std::vector<corpus_stream> corpus;
    for (int i = 0; i < streams_per_kind; i++) {
        const unsigned seed = static_cast<unsigned>(i) + 1;
        writer art{std::mt19937(seed), {}};
        art.put(i % 2 ? petscii_lower_case : petscii_upper_case);
        art.put(petscii_clear);
        art.art(10 + static_cast<int>(art.rng() % 15), i % 3 == 0);
        corpus.push_back({"art-" + std::to_string(i), art.out});

        writer tall{std::mt19937(seed + 100), {}};
        tall.put(petscii_clear);
        tall.art(27 + static_cast<int>(tall.rng() % 13), i % 3 == 1);
        corpus.push_back({"tall-" + std::to_string(i), tall.out});

        writer menu{std::mt19937(seed + 200), {}};
        menu.put(petscii_clear);
        menu.put(petscii_upper_case);
        menu.menu(4 + static_cast<int>(menu.rng() % 8));
        corpus.push_back({"menu-" + std::to_string(i), menu.out});
    }
    return corpus;
}
