// The search that screen_match_jpeg.cpp runs over a JPEG screenshot's coefficients, and what
// its files share: the canvas as the encoder saw it (screen_match_jpeg_samples.cpp), a
// resampled picture drawn again (screen_match_jpeg_resample.cpp), the ranking
// (screen_match_jpeg_rank.cpp), the exact test (screen_match_jpeg_exact.cpp) and a cell's
// decisions (screen_match_jpeg_cells.cpp).
#pragma once

#include <cstddef>
#include <vector>

#include "image/jpeg_dct.h"
#include "image/screen_match_jpeg.h"

namespace jpeg_match {

constexpr int cell_pixels = 8;
constexpr int text_columns = 40;
constexpr int ranked = 12;             // drawings of a cell the file's ranking puts forward
constexpr int max_sweeps = 4;
constexpr int max_rounds = 3;          // of sweeps, then misfits decided with their neighbours
constexpr std::size_t cluster_cells = 16;  // misfits decided again together, at most
constexpr long long exhaustive_cells = 16;  // misfits tried against every drawing, at most
constexpr int rank_max_scale = 2;      // above, the pixels rank the drawings well enough
// A file whose encoder the DCTs here give exactly leaves the true drawing no mismatch at all;
// one from another encoder leaves some everywhere, and is judged more loosely.
constexpr double exact_blocks = 0.9;     // share of blocks drawn exactly that shows the first
constexpr double exact_tie = 1e-3;       // mismatch this near the best's: as good a fit
constexpr double loose_tie = 0.25;
constexpr double tie_distance = 0.5;     // and distance this near: an uncertain cell
constexpr double colour_tie_distance = 1;  // or this near, for the same glyph in another colour
constexpr double near_mismatch = 3;     // a drawing missing the file by this little more is near
constexpr std::size_t near_drawings = 16;  // of a cell's, the nearest kept for trying with a neighbour
constexpr double fit_mismatch = 2;       // mismatch above this: no drawing fits the cell,
constexpr double fit_blocks = 8;         // of so many blocks (more: more)
constexpr double float_edge = 0.01;      // of a step: how near its edge a float DCT may round
                                         // the other way
constexpr double loose_slack = 0.5;      // what another encoder's DCT may differ by, in
                                         // coefficient units (see block_error)
constexpr double resampled_slack = 1.5;  // and a resampled picture drawn again, rounded twice
constexpr std::size_t quick_drawings = 3;  // of a resampled cell's, tried before the rest
constexpr double faint_luma = 24;        // luma between a glyph's colour and the background
                                         // below which its shape lives in chroma alone
constexpr double quick_fit = 0.05;       // mismatch of the best of them that ends the search

// The palette's colours as the encoder converts them, component by component: in whole
// numbers as it encodes them, and as fractions for the linear ranking.
struct component_colours {
    int whole[16][3];
    double exact[16][3];
};

// A block of one component, in blocks of that component.
struct block_at {
    int component, x, y;
};

// The file and the canvas, and what the search keeps between cells.
struct jpeg_search {
    const jpeg_blocks *file;
    canvas_screen *screen;
    component_colours colours;
    int sub_x[3], sub_y[3];  // pixels a sample of each component covers, across and down
    dct_method method;
    bool exact = false;      // whether the DCT gives the file exactly (see exact_blocks)
    dct_divisors divisors[3];
    double basis[8][8];      // the DCT's cosines, scaled as the file's coefficients are
    std::vector<long long> changed;  // per block of every component: when it last changed
    std::vector<unsigned char> synth;        // a resampled picture as the canvas draws it
    std::vector<double> across_pass;         // synthesize()'s first pass
    bool down_first = false;                 // the resampler's first pass, as the file shows,
    bool round_between = false;              // and whether it rounds before the second
    std::size_t block_base[3];
    long long clock = 0;
};

// A cell's position relative to the blocks, and each glyph's part in each block it touches,
// transformed and in steps: the same for every cell at the same place in its MCU.
struct placement {
    int x, y;                       // the cell's top left pixel, modulo the MCU
    std::vector<block_at> blocks;   // relative to the MCU's first block of each component
    std::vector<float> parts;       // per shape, per block, 64 coefficients
    std::vector<double> norms;      // per shape, per component: the parts' squared sum
};

struct drawing {
    int code, colour;
    double rank = 0, mismatch = 0, distance = 0;
};

// The cells being decided and what the search knows of them.
struct cell_search {
    jpeg_search s;
    std::vector<unsigned char> *codes, *colours;
    const std::vector<std::vector<cell_candidate>> *candidates;
    std::vector<cell_verdict> *verdicts;
    std::vector<long long> decided;  // when each cell was last decided
    std::vector<std::vector<cell_candidate>> near;  // each cell's drawings that miss the file
                                                    // by little (pair_has_rival tries them)
    std::vector<placement> placements;
};

// screen_match_jpeg_samples.cpp
component_colours colours_of(const jpeg_blocks &file, const unsigned char (*rgb)[3]);
int picture_width(const jpeg_search &s);
int picture_height(const jpeg_search &s);
int colour_at(const jpeg_search &s, int x, int y);
int sample_row(const jpeg_search &s, const block_at &b, int y);
const short *file_block(const jpeg_search &s, const block_at &b);
void block_error(const jpeg_search &s, const block_at &b, double &mismatch, double &distance, double slack = 0);
std::vector<block_at> blocks_of(const jpeg_search &s, int x0, int y0, int width, int height);
std::size_t block_index(const jpeg_search &s, const block_at &b);

// screen_match_jpeg_resample.cpp
void synthesize(jpeg_search &s, int x0, int y0, int x1, int y1);
void reach_of_cell(const jpeg_search &s, int x0, int y0, int &px0, int &py0, int &px1, int &py1);

// screen_match_jpeg_rank.cpp
bool same_blocks(const std::vector<block_at> &a, const std::vector<block_at> &b);
const placement &placement_of(const jpeg_search &s, std::vector<placement> &known,
                              const std::vector<block_at> &blocks, int x0, int y0);
void add_drawing(std::vector<drawing> &list, int code, int colour);
double rank_drawings(const jpeg_search &s, const placement &p, const std::vector<block_at> &blocks, int x0,
                     int y0, std::vector<drawing> &out);

// screen_match_jpeg_exact.cpp
void draw(canvas_screen &c, int column, int row, int code, int colour);
void measure(jpeg_search &s, const std::vector<block_at> &blocks, drawing &d);
double tie_of(const jpeg_search &s);
bool better(const jpeg_search &s, const drawing &a, const drawing &b);
bool preferred(const jpeg_search &s, const drawing &a, const drawing &b);
double rival_margin(const std::vector<drawing> &tried, const drawing &best, double tie);
cell_verdict verdict_of(const jpeg_search &s, const drawing &best, double margin, std::size_t blocks);
void use_method(jpeg_search &s, dct_method method);
dct_method choose_method(jpeg_search &s);
void choose_passes(jpeg_search &s);
bool prepare_search(jpeg_search &s, const jpeg_blocks &file, canvas_screen &screen);
bool start_search(jpeg_search &s, const jpeg_blocks &file, canvas_screen &screen);

// screen_match_jpeg_cells.cpp
std::vector<block_at> cell_blocks(const cell_search &c, int i);
bool faint_cell(const cell_search &c, int i);
bool group_has_rival(cell_search &c, const std::vector<int> &group, std::size_t most);
bool blank_pair(cell_search &c, int i, int j);
bool stale(const cell_search &c, int i, const std::vector<block_at> &blocks);
bool decide_cell(cell_search &c, int i);
bool decide_pair(cell_search &c, int i, int j);
std::vector<int> block_neighbours(const cell_search &c, int i);
bool decide_exhaustively(cell_search &c, int i, int only = -1);
std::vector<int> misfit_cluster(const cell_search &c, int i, std::vector<bool> &taken);
bool restart_cluster(cell_search &c, const std::vector<int> &cluster);

}  // namespace jpeg_match
