#include "support/seq_corpus.h"

#include <algorithm>
#include <random>

#include "core/store.h"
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

// How an artist's stream treats quotes.
enum quoting {
    quotes_as_editors_write,  // every quote as quote, quote, delete: quote mode ends at once
    odd_quote,                // now and then one quote alone: quote mode runs on to a return
    raw_quotes,               // quotes drawn as art, each one turning quote mode on or off
};

struct writer {
    std::mt19937 rng;
    bytes out;
    quoting quotes = quotes_as_editors_write;

    void put(unsigned char byte) { out.push_back(byte); }

    // A quote as editors write it: the second quote ends quote mode and the delete takes it
    // back, so the rest of the line must still be blank.
    void put_quote()
    {
        put(petscii_quote);
        put(petscii_quote);
        put(petscii_delete);
    }

    // One cell of art. Quotes printed alone leave quote mode on, so the colour and reverse
    // codes after them print as reversed glyphs, as they do on the C64.
    void art_cell()
    {
        if (quotes == raw_quotes && rng() % 5 == 0)
            put(petscii_quote);
        else if (rng() % 12 == 0)
            put_quote();
        else
            put(art_code(rng));
    }

    // One row of art: runs of one colour, some reversed, each with its colour code before it.
    // Rows shorter than the screen end in a return unless `last` (the picture ends there);
    // full rows run on into the next.
    void art_row(int length, bool pad, bool last)
    {
        const int quote_at = quotes == odd_quote && rng() % 3 == 0 ? static_cast<int>(rng() % 40) : -1;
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
                if (x == quote_at)
                    put(petscii_quote);
                else
                    art_cell();
            }
        }
        // A row that ends the picture on the bottom row stops short of its last cell, which
        // would scroll the screen.
        const int width = last ? row_width - 1 : row_width;
        if (pad) {
            if (reversed)
                put(petscii_reverse_off);
            for (; x < width; x++)
                put(petscii_space);
        }
        if (x < row_width && !last)
            put(petscii_return);
    }

    // `screenful`: exactly one screen of rows, the last without a return.
    void art(int rows, bool pad, bool screenful = false)
    {
        for (int r = 0; r < rows; r++) {
            const bool last = screenful && r == rows - 1;
            const unsigned roll = rng() % 10;
            int length = roll < 3 ? row_width : roll < 4 ? 0 : 1 + static_cast<int>(rng() % row_width);
            if (last)
                length = std::min(length, row_width - 1);
            art_row(length, pad, last);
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

// Art whose quotes leave quote mode on: `rows` of it (a screenful when 25, else taller), every
// other stream of full rows, so that quote mode runs on over many rows.
corpus_stream quoted_art(const std::string &name, unsigned seed, quoting quotes, int rows)
{
    writer w{std::mt19937(seed), {}, quotes};
    w.put(petscii_clear);
    w.put(seed % 2 ? petscii_lower_case : petscii_upper_case);
    w.art(rows, seed % 2 == 0, rows == screen_rows);
    return {name, w.out};
}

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

        const std::string n = std::to_string(i);
        const int tall_rows = 27 + i % 13;
        corpus.push_back(quoted_art("odd-quote-" + n, seed + 300, odd_quote, screen_rows));
        corpus.push_back(quoted_art("odd-quote-tall-" + n, seed + 400, odd_quote, tall_rows));
        corpus.push_back(quoted_art("quotes-" + n, seed + 500, raw_quotes, screen_rows));
        corpus.push_back(quoted_art("quotes-tall-" + n, seed + 600, raw_quotes, tall_rows));
    }
    return corpus;
}
