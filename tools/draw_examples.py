#!/usr/bin/env python3
"""Draws glyphor's sample art and writes it as Tovra C-source files into examples/.

    python3 tools/draw_examples.py [output folder]

examples/animation.c  "Night flight": eight frames, upper case/graphics set
examples/still.c      a bulletin board's welcome screen, lower/upper case set
examples/still-upper.c  "Harbour light": a sunny coast, upper case/graphics set
examples/still-upper-screen.txt, examples/still-upper-colors.txt
                      the same picture as Sorvi's PETSCII Editor exports it
examples/directory.c  directory art: a disk name and eleven file names, upper case set
examples/castle.petmate  "Castle": a Petmate workspace drawn in a font of its own, which it
                      carries as a custom font

Every picture is drawn below as text: one layer of glyphs (box-drawing and block characters
stand for the C64 glyphs that look like them), one layer of colour letters, and optionally a
layer that marks reverse-video cells with '#'. The files come out in glyphor's own layout
(one array per frame, named frame0000, frame0001, ..., and one META line at the end).
"""
import json
import pathlib
import sys

WIDTH, HEIGHT = 40, 25

# Glyphs the two character sets share, by the character that draws them.
SHARED_GLYPHS = {
    ' ': 0x20,
    '─': 0x40, '│': 0x5d, '┼': 0x5b,
    '┌': 0x70, '┐': 0x6e, '└': 0x6d, '┘': 0x7d,
    '├': 0x6b, '┤': 0x73, '┬': 0x72, '┴': 0x71,
    '▌': 0x61, '▄': 0x62, '▔': 0x63, '▁': 0x64, '▏': 0x65, '▒': 0x66, '▕': 0x67,
    '▂': 0x6f, '▃': 0x79,
    '▗': 0x6c, '▖': 0x7b, '▝': 0x7c, '▘': 0x7e, '▚': 0x7f,
    # Reverse video turns a glyph into its complement.
    '█': 0xa0, '▐': 0xe1, '▀': 0xe2, '▓': 0xe6, '▞': 0xff,
    '▛': 0xec, '▜': 0xfb, '▙': 0xfc, '▟': 0xfe,
}

# Glyphs only the upper case/graphics set has (its codes 64-95 are letters in the other set).
UPPER_GLYPHS = {
    '♠': 0x41, '●': 0x51, '♥': 0x53, '○': 0x57, '♣': 0x58, '♦': 0x5a,
    '╭': 0x55, '╮': 0x49, '╰': 0x4a, '╯': 0x4b, '╲': 0x4d, '╱': 0x4e, '╳': 0x56,
    '◤': 0x69, '◥': 0x5f, '◢': 0xe9, '◣': 0xdf,
}

COLOURS = {
    'k': 0,   # black
    'w': 1,   # white
    'r': 2,   # red
    'c': 3,   # cyan
    'p': 4,   # purple
    'g': 5,   # green
    'b': 6,   # blue
    'y': 7,   # yellow
    'o': 8,   # orange
    'n': 9,   # brown
    'R': 10,  # light red
    'd': 11,  # dark grey
    'm': 12,  # grey
    'G': 13,  # light green
    'B': 14,  # light blue
    'l': 15,  # light grey
}

UPPER, LOWER = 0, 1

# Quadrant glyphs by their pixels: top left, top right, bottom left, bottom right.
QUADRANTS = {
    (0, 0, 0, 0): ' ', (1, 0, 0, 0): '▘', (0, 1, 0, 0): '▝', (0, 0, 1, 0): '▖',
    (0, 0, 0, 1): '▗', (1, 1, 0, 0): '▀', (0, 0, 1, 1): '▄', (1, 0, 1, 0): '▌',
    (0, 1, 0, 1): '▐', (1, 0, 0, 1): '▚', (0, 1, 1, 0): '▞', (0, 1, 1, 1): '▟',
    (1, 0, 1, 1): '▙', (1, 1, 0, 1): '▜', (1, 1, 1, 0): '▛', (1, 1, 1, 1): '█',
}

# Bars filled from the bottom, by eighths of a cell.
EIGHTHS = [0x20, 0x64, 0x6f, 0x79, 0x62, 0xf8, 0xf7, 0xe3, 0xa0]


def screen_code(ch, charset):
    """The screen code that shows the drawing character ch in the given set."""
    if ch in SHARED_GLYPHS:
        return SHARED_GLYPHS[ch]
    if charset == UPPER and ch in UPPER_GLYPHS:
        return UPPER_GLYPHS[ch]
    if ch == '@':
        return 0
    if 'a' <= ch <= 'z':
        if charset == UPPER:
            raise ValueError(f"lower case letter {ch!r} in an upper case picture")
        return ord(ch) - ord('a') + 1
    if 'A' <= ch <= 'Z':
        return ord(ch) - ord('A') + (1 if charset == UPPER else 65)
    if ' ' <= ch <= '?':
        return ord(ch)
    raise ValueError(f"no glyph for {ch!r} in set {charset}")


def check_layer(name, rows, height):
    if len(rows) != height:
        raise ValueError(f"{name}: {len(rows)} rows, not {height}")
    for number, row in enumerate(rows):
        if len(row) != WIDTH:
            raise ValueError(f"{name}: row {number} is {len(row)} wide, not {WIDTH}: {row!r}")


def quadrant_art(pixel_rows):
    """Turns rows of '#'/'.' pixels, two by two, into rows of quadrant glyphs."""
    if len(pixel_rows) % 2:
        pixel_rows = pixel_rows + ['.' * len(pixel_rows[0])]
    cells = []
    for top, bottom in zip(pixel_rows[0::2], pixel_rows[1::2]):
        top, bottom = top + '.' * (len(top) % 2), bottom + '.' * (len(bottom) % 2)
        row = ''
        for x in range(0, len(top), 2):
            key = tuple(int(p == '#') for p in (top[x], top[x + 1], bottom[x], bottom[x + 1]))
            row += QUADRANTS[key]
        cells.append(row)
    return cells


def paste(rows, top, left, art):
    """The layer with art laid over it at row top, column left; spaces in art are clear."""
    rows = list(rows)
    for dy, line in enumerate(art):
        row = list(rows[top + dy])
        for dx, ch in enumerate(line):
            if ch != ' ':
                row[left + dx] = ch
        rows[top + dy] = ''.join(row)
    return rows


def frame_cells(glyphs, colours, reverse, charset, default_colour, height=HEIGHT):
    """Screen codes and colour indices of one frame, row after row."""
    check_layer('glyphs', glyphs, height)
    check_layer('colours', colours, height)
    check_layer('reverse', reverse, height)
    codes, indices = [], []
    for glyph_row, colour_row, reverse_row in zip(glyphs, colours, reverse):
        for ch, colour, inverted in zip(glyph_row, colour_row, reverse_row):
            code = screen_code(ch, charset)
            if inverted == '#':
                code |= 0x80
            codes.append(code)
            indices.append(COLOURS[colour] if colour != ' ' else default_colour)
    return codes, indices


def tovra_source(frames, charset, border, background, height=HEIGHT):
    """The C source of all frames, each array as glyphor writes it, one META line at the end."""
    text = ''
    for number, (codes, indices) in enumerate(frames):
        text += f"unsigned char frame{number:04d}[]={{// border,bg,chars,colors\n{border},{background},\n"
        for cells in (codes, indices):
            for row in range(height):
                text += ''.join(f"{v}," for v in cells[row * WIDTH:(row + 1) * WIDTH]) + '\n'
        text += "};\n"
    return text + f"// META: {WIDTH} {height} {'C64 lower' if charset == LOWER else 'C64 upper'}\n"


def sorvi_export(cells):
    """One buffer as Sorvi's PETSCII Editor exports it: a tab, then a row's values, each with a comma."""
    return ''.join('\t' + ''.join(f"{v}," for v in cells[row * WIDTH:(row + 1) * WIDTH]) + '\n'
                   for row in range(len(cells) // WIDTH))


# --- Night flight ----------------------------------------------------------------------------
# A flying saucer crosses a city at night; the stars twinkle, the saucer's lights run, the radio
# mast blinks and a few windows go on and off.

NIGHT_GLYPHS = [
    "┌──────────────────────────────────────┐",
    "│  .       *          .         ◢██◣   │",
    "│       .        .         *    █▓██ * │",
    "│ *            *                ◥██◤   │",
    "│      .            .       .          │",
    "│   .         .         *           .  │",
    "│                                      │",
    "│ .             .           *        . │",
    "│        ●                 .           │",
    "│  *     │          .             *    │",
    "│       ▗█▖                      .     │",
    "│       ███                ▗▄▄▄▖       │",
    "│       ███        ◢████◣  █████       │",
    "│ ◢███◣ ███        ██████  █████       │",
    "│ █████ ███        ██████  █████ ◢██◣  │",
    "│ █████ ███ ▄▄▄▄▄  ██████  █████ ████  │",
    "│ █████ ███ █████  ██████  █████ ████ ▄│",
    "│ █████ ███ █████  ██████  █████ ████ █│",
    "│ █████ ███ █████  ██████  █████ ████ █│",
    "│ █████ ███ █████  ██████  █████ ████ █│",
    "│ █████ ███ █████  ██████  █████ ████ █│",
    "│▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀│",
    "└──────────────────────────────────────┘",
    "     GLYPHOR PRESENTS:  NIGHT FLIGHT    ",
    "  A TOVRA C-SOURCE ANIMATION, 8 FRAMES  ",
]

NIGHT_COLOURS = [
    "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
    "B  l       w          m         yyyy   B",
    "B       m        l         w    yyyy w B",
    "B w            l                yyyy   B",
    "B      l            m       l          B",
    "B   m         w         l           m  B",
    "B                                      B",
    "B l             m           w        l B",
    "B        r                 m           B",
    "B  w     l          l             w    B",
    "B       mmm                      l     B",
    "B       mym                ddddd       B",
    "B       mmm        mmmmmm  dydyd       B",
    "B nnnnn mym        mymymm  ddddd       B",
    "B nynyn mmm        mmmmmm  dydyd mmmm  B",
    "B nnnnn mym ooooo  mmymym  ddddd myym  B",
    "B nynyn mmm dyddd  mmmmmm  dddyd mmmm RB",
    "B nnnnn mym ddddd  mymymm  ddddd mymm dB",
    "B nnnyn mmm ddydd  mmmmmm  dydyd mmmm dB",
    "B nnnnn mym ddddd  mmymym  ddddd mmym dB",
    "B nynyn mmm dyddd  mmmmmm  dyddd mmmm dB",
    "BggggggggggggggggggggggggggggggggggggggB",
    "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
    "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
]

NIGHT_REVERSE = [" " * WIDTH] * 23 + ["#" * WIDTH, " " * WIDTH]

SAUCER_GLYPHS = [
    "  ▄█▄  ",
    "▗█████▖",
    "▝▀▀▀▀▀▘",
]
SAUCER_COLOURS = [
    "  ccc  ",
    "lllllll",
    "       ",  # the running lights: set per frame
]
SAUCER_LIGHTS = "yRyRyRy"

MAST_LIGHT = (8, 9)                                     # row, column of the blinking light
BLINKING_WINDOWS = [(12, 9), (16, 14), (19, 30), (18, 34)]  # they go on and off
STAR_SHADES = "wlmd"                                    # a star dims through these and back


def night_frame(number):
    glyphs, colours = list(NIGHT_GLYPHS), list(NIGHT_COLOURS)

    def set_cell(layer, row, column, ch):
        layer[row] = layer[row][:column] + ch + layer[row][column + 1:]

    # Stars: each one dims and brightens on its own phase; every third changes its shape too.
    star = 0
    for row in range(1, 11):
        for column in range(1, WIDTH - 1):
            if glyphs[row][column] in '.*':
                phase = (star + number) % len(STAR_SHADES)
                set_cell(colours, row, column, STAR_SHADES[phase])
                if (star + number) % 3 == 0:
                    set_cell(glyphs, row, column, '*' if NIGHT_GLYPHS[row][column] == '.' else '.')
                star += 1

    set_cell(colours, *MAST_LIGHT, 'r' if number % 2 == 0 else 'd')
    for index, (row, column) in enumerate(BLINKING_WINDOWS):
        set_cell(colours, row, column, 'y' if (number + index) % 4 < 2 else 'd')

    # The saucer flies right, bobbing up and down; its running lights move along.
    top, left = 4 + number % 2, 2 + 4 * number
    shift = number % 2
    lights = (SAUCER_LIGHTS[shift:] + SAUCER_LIGHTS[:shift])
    glyphs = paste(glyphs, top, left, SAUCER_GLYPHS)
    colours = paste(colours, top, left, SAUCER_COLOURS[:2] + [lights])
    return frame_cells(glyphs, colours, NIGHT_REVERSE, UPPER, COLOURS['w'])


# --- Welcome screen --------------------------------------------------------------------------
# A bulletin board's welcome screen in the lower/upper case set: a title bar, a logo in
# quadrant pixels, a menu in a box, the week's calls as a bar chart and a message box.

LOGO_PIXELS = [
    ".####.  ##....  ##..##  #####.  ##..##  .####.  #####.",
    "##..##  ##....  ##..##  ##..##  ##..##  ##..##  ##..##",
    "##....  ##....  ##..##  ##..##  ##..##  ##..##  ##..##",
    "##....  ##....  .####.  #####.  ######  ##..##  #####.",
    "##.###  ##....  ..##..  ##....  ##..##  ##..##  ##.##.",
    "##..##  ##....  ..##..  ##....  ##..##  ##..##  ##..##",
    "##..##  ##....  ..##..  ##....  ##..##  ##..##  ##..##",
    ".####.  ######  ..##..  ##....  ##..##  .####.  ##..##",
]

WELCOME_GLYPHS = [
    " Tindermoot BBS               Node 1/4  ",
    "                                        ",
    "",  # rows 2-5: the logo
    "",
    "",
    "",
    "                                        ",
    "       Welcome back, dear caller.       ",
    "                                        ",
    " ┌────────────────────────────────────┐ ",
    " │  M  Message boards   F  File areas │ ",
    " │  G  Art gallery      C  Chat room  │ ",
    " │  N  News and notes   L  Log off    │ ",
    " └────────────────────────────────────┘ ",
    "                                        ",
    " Calls this week:        ┌───────────┐  ",
    "                         │  3 new    │  ",
    "                         │  letters  │  ",
    "                         │  for you  │  ",
    "                         └───────────┘  ",
    " Mo Tu We Th Fr Sa Su                   ",
    "                                        ",
    " Your choice:                           ",
    "                                        ",
    "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
]

WELCOME_COLOURS = [
    "cccccccccccccccccccccccccccccccccccccccc",
    "                                        ",
    "      RRR ooo yyy GGG ccc BBB ppp       ",
    "      RRR ooo yyy GGG ccc BBB ppp       ",
    "      RRR ooo yyy GGG ccc BBB ppp       ",
    "      RRR ooo yyy GGG ccc BBB ppp       ",
    "                                        ",
    "       wwwwwwwwwwwwwwwwwwwwwwwwwww      ",
    "                                        ",
    " BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB ",
    " B yyy lllllllllllllll yyy llllllllll B ",
    " B yyy lllllllllll     yyy lllllllll  B ",
    " B yyy llllllllllllll  yyy lllllll    B ",
    " BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB ",
    "                                        ",
    " lllllllllllllllll       ooooooooooooo  ",
    " GG GG GG GG GG GG GG    o  yyyyy    o  ",
    " GG GG GG GG GG GG GG    o  yyyyyyy  o  ",
    " GG GG GG GG GG GG GG    o  yyyyyyy  o  ",
    "                         ooooooooooooo  ",
    " mm mm mm mm mm mm mm                   ",
    "                                        ",
    " wwwwwwwwwwwwB                          ",
    "                                        ",
    "RRRoooyyyGGGgggcccBBBpppwwwlllRRRoooyyyG",
]

WELCOME_REVERSE = [
    "########################################",
    "", "", "", "", "", "", "", "", "",
    "   ###                 ###              ",
    "   ###                 ###              ",
    "   ###                 ###              ",
    "", "", "", "", "", "", "", "", "",
    "             #                          ",
    "", "",
]

CALLS_PER_DAY = [9, 14, 11, 19, 24, 21, 6]  # in eighths of a cell: three rows are 24
CHART_TOP, CHART_ROWS = 16, 3


def welcome_frame():
    glyphs = list(WELCOME_GLYPHS)
    logo = quadrant_art(LOGO_PIXELS)
    for dy, line in enumerate(logo):
        glyphs[2 + dy] = (' ' * 6 + line).ljust(WIDTH)
    reverse = [row or ' ' * WIDTH for row in WELCOME_REVERSE]
    codes, indices = frame_cells(glyphs, WELCOME_COLOURS, reverse, LOWER, COLOURS['l'])
    # The bars, two cells wide, filled from the bottom by eighths.
    for day, calls in enumerate(CALLS_PER_DAY):
        for row in range(CHART_ROWS):
            filled = max(0, min(8, calls - 8 * (CHART_ROWS - 1 - row)))
            for column in (1 + 3 * day, 2 + 3 * day):
                codes[(CHART_TOP + row) * WIDTH + column] = EIGHTHS[filled]
    return codes, indices


# --- Harbour light ---------------------------------------------------------------------------
# A sunny coast in the upper case/graphics set: a lighthouse on a cliff, a sailing boat, gulls,
# clouds and a sun in quadrant pixels, the sun glinting on the sea, and a caption.

SUN_PIXELS = [
    "...####...",
    ".########.",
    "##########",
    "##########",
    ".########.",
    "...####...",
]

BIG_CLOUD_PIXELS = [
    "......####..........",
    "...#########..####..",
    ".##################.",
    "####################",
    ".##################.",
]

SMALL_CLOUD_PIXELS = [
    "..####....",
    ".########.",
    "##########",
    ".#######..",
]

# Art laid over the scene: (top row, left column, glyphs, colours, reverse marks).
LIGHTHOUSE = (1, 0, [
    "   ◢█◣",
    "─ ▐●▌ ─ ─ ─ ─",
    "  ▀▀▀▀▀",
    "   ███",
    "   ███",
    "   ███",
    "   █●█",
    "   ███",
    "   ███",
    "▄▄▄███▄▄▄▖",
], [
    "   rrr",
    "y dyd y y y y",
    "  ddddd",
    "   rrr",
    "   rrr",
    "   www",
    "   www",
    "   rrr",
    "   rrr",
    "gggwwwgggg",
], [
    "", "", "", "", "", "",
    "    #",      # a window: the sky shows through a reversed ball
])

BOAT = (5, 18, [
    "     │◤",
    "    ◢│█◣",
    "   ◢█│██◣",
    "  ◢██│███◣",
    " ◢███│████◣",
    "▜██████████▛",
], [
    "     nr",
    "    lnww",
    "   llnwww",
    "  lllnwwww",
    " llllnwwwww",
    "nnnnnnnnnnnn",
], [])

GULLS = [(5, 14), (4, 25), (7, 11)]

# Sea from row 11, foam on row 20, sand below; the cliff's width in each sea row.
SEA_TOP, FOAM_ROW, SAND_TOP = 11, 20, 21
CLIFF_WIDTHS = [10, 10, 9, 9, 8, 8, 8, 7, 7, 6]
CLIFF_ROCK = [  # dark and light grey stones
    "ddmmddddmm",
    "dmmdddmmmd",
    "ddddmmddd",
    "mmddmmmdd",
    "dmmmdddm",
    "dddmmdmm",
    "mdddmmmd",
    "mmdddmd",
    "ddmmmdd",
    "dmmddm",
]
WAVES = [(12, 14), (13, 21), (15, 16), (15, 26), (17, 10), (17, 35), (19, 23), (18, 13)]
SUN_GLINT = (11, 30, [
    "─────",
    " ─── ",
    "── ──",
    " ─ ─ ",
    "  ─  ",
])

HARBOUR_CAPTION = [
    "  GREETINGS FROM THE LIGHTHOUSE COAST   ",
    " ♥ AN UPPER CASE STILL PICTURE, 40X25 ♥ ",
]
HARBOUR_CAPTION_COLOURS = [
    "b" * WIDTH,
    " r wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww r ",
]


def harbour_frame():
    glyphs, colours, reverse = [' ' * WIDTH] * HEIGHT, [' ' * WIDTH] * HEIGHT, [' ' * WIDTH] * HEIGHT

    def lay(top, left, art_glyphs, art_colours, art_reverse):
        nonlocal glyphs, colours, reverse
        glyphs = paste(glyphs, top, left, art_glyphs)
        colours = paste(colours, top, left, art_colours)
        reverse = paste(reverse, top, left, art_reverse)

    for row in range(SEA_TOP, SAND_TOP):
        glyphs[row], colours[row] = '█' * WIDTH, 'b' * WIDTH
    # Foam: a reversed bottom quarter lets a strip of sky colour show under the last wave.
    glyphs[FOAM_ROW], reverse[FOAM_ROW] = '▂' * WIDTH, '#' * WIDTH
    for row in range(SAND_TOP, HEIGHT - 2):
        glyphs[row], colours[row] = '█' * WIDTH, 'y' * WIDTH
    for row, column in WAVES:
        lay(row, column, ['╭╮'], ['bb'], ['##'])
    top, left, glint = SUN_GLINT
    lay(top, left, glint, [line.replace('─', 'b') for line in glint],
        [line.replace('─', '#') for line in glint])
    for dy, (width, rock) in enumerate(zip(CLIFF_WIDTHS, CLIFF_ROCK)):
        lay(SEA_TOP + dy, 0, ['█' * width], [rock[:width]], [])

    lay(1, 29, quadrant_art(SUN_PIXELS), ['yyyyy'] * 3, [])
    lay(1, 13, quadrant_art(BIG_CLOUD_PIXELS), ['w' * 10] * 3, [])
    lay(5, 31, quadrant_art(SMALL_CLOUD_PIXELS), ['w' * 5] * 2, [])
    for row, column in GULLS:
        lay(row, column, ['╲╱'], ['dd'], [])
    lay(*LIGHTHOUSE)
    lay(*BOAT)

    glyphs[HEIGHT - 2:] = HARBOUR_CAPTION
    colours[HEIGHT - 2:] = HARBOUR_CAPTION_COLOURS
    reverse[HEIGHT - 2] = '#' * WIDTH
    return frame_cells(glyphs, colours, reverse, UPPER, COLOURS['w'])


# --- Directory art ---------------------------------------------------------------------------
# A disk directory that lists as a picture: the disk name and ID on row 0, then one 16-character
# file name per row, drawn only with glyphs that a quoted file name can hold.

DIRECTORY_NAME, DIRECTORY_ID = "GLYPHOR SAMPLES ", "DA 2A"
DIRECTORY_ART = [
    "╭──────────────╮",
    "│ ♥  PETSCII ♥ │",
    "│  DIRECTORY   │",
    "│     ART      │",
    "├──────────────┤",
    "│   ╱╲    ╱╲   │",
    "│  ╱  ╲  ╱  ╲╱╲│",
    "│╱╲    ╲╱    ╲ │",
    "╰──────────────╯",
    " ● ● ● ● ● ● ●  ",
    "  ♠  ♣  ♥  ♦    ",
]
DIRECTORY_HEIGHT = 1 + len(DIRECTORY_ART)


def directory_frame():
    glyphs = [(DIRECTORY_NAME + DIRECTORY_ID).ljust(WIDTH)] + [row.ljust(WIDTH) for row in DIRECTORY_ART]
    colours = [' ' * WIDTH] * DIRECTORY_HEIGHT
    reverse = [' ' * WIDTH] * DIRECTORY_HEIGHT  # the C64 lists the disk name reversed by itself
    return frame_cells(glyphs, colours, reverse, UPPER, COLOURS['B'], DIRECTORY_HEIGHT)


# --- Castle ----------------------------------------------------------------------------------
# A castle by a lake at night, in a font of its own: its glyphs are drawn below as rows of '#'
# (a foreground pixel) and '.', each under the character that stands for it in the picture.
# The letters of the caption keep their screen codes; the other glyphs take codes from $40 on.
# The workspace carries the font as the editor keeps a custom font: 256 glyphs of 8 bytes,
# bit 7 the leftmost pixel, and the order its glyph picker shows them in.

CASTLE_LETTERS = {
    'A': ['..####..', '.##..##.', '##....##', '########', '##....##', '##....##', '##....##', '........'],
    'C': ['..#####.', '.##...##', '##......', '##......', '##......', '.##...##', '..#####.', '........'],
    'E': ['########', '.##....#', '.##.....', '.#####..', '.##.....', '.##....#', '########', '........'],
    'L': ['####....', '.##.....', '.##.....', '.##.....', '.##.....', '.##...##', '########', '........'],
    'S': ['.######.', '##....##', '##......', '.######.', '......##', '##....##', '.######.', '........'],
    'T': ['########', '#..##..#', '...##...', '...##...', '...##...', '...##...', '..####..', '........'],
}

CASTLE_TILES = {
    'b': ['###.####', '###.####', '###.####', '........', '#######.', '#######.', '#######.', '........'],
    'm': ['........', '###..###', '###..###', '###..###', '########', '###.####', '###.####', '........'],
    'w': ['...##...', '..####..', '..####..', '..####..', '..####..', '..####..', '..####..', '........'],
    'r': ['.......#', '......##', '.....###', '....####', '...#####', '..######', '.#######', '########'],
    'R': ['#.......', '##......', '###.....', '####....', '#####...', '######..', '#######.', '########'],
    'f': ['...#####', '...####.', '...###..', '...#....', '...#....', '...#....', '...#....', '...#....'],
    'i': ['...#....'] * 8,
    'g': ['########', '#####...', '####....', '###.....', '###.....', '###.....', '###.....', '###.....'],
    'G': ['########', '...#####', '....####', '.....###', '.....###', '.....###', '.....###', '.....###'],
    'p': ['#..#..#.', '########', '#..#..#.', '#..#..#.', '########', '#..#..#.', '#..#..#.', '########'],
    '.': ['........', '........', '...#....', '..###...', '...#....', '........', '........', '........'],
    '*': ['...#....', '...#....', '........', '##...##.', '........', '...#....', '...#....', '........'],
    'h': ['........', '.#...#..', '.#.#.#.#', '########', '########', '########', '########', '########'],
    'X': ['########'] * 8,
    'v': ['........', '.##.....', '#..##..#', '.....##.', '........', '..##....', '##..##..', '......##'],
    'V': ['........', '...##...', '........', '.######.', '........', '..####..', '........', '...##...'],
}

# The moon, a crescent of 2 x 2 cells: q Q above, z Z below.
CASTLE_MOON = [
    '.....######.....', '...#######......', '..#####.........', '.#####..........',
    '.####...........', '#####...........', '####............', '####............',
    '####............', '####............', '#####...........', '.####...........',
    '.#####..........', '..#####.........', '...#######......', '.....######.....',
]
for name, top, left in (('q', 0, 0), ('Q', 0, 8), ('z', 8, 0), ('Z', 8, 8)):
    CASTLE_TILES[name] = [row[left:left + 8] for row in CASTLE_MOON[top:top + 8]]

CASTLE_GLYPHS = [
    "   .         *             .        .   ",
    " .       .         .          qQ  *     ",
    "       *                 .    zZ        ",
    "  .                                 .   ",
    "            .              *            ",
    "       rR                      rR       ",
    "      rXXR         f          rXXR   .  ",
    "      bbbb         i          bbbb      ",
    " *    bwwb    mmmmmmmmmmmm    bwwb      ",
    "      bbbb    bbbbbbbbbbbb    bbbb      ",
    "      bbbb    bbbbbbbbbbbb    bbbb  .   ",
    "  .   bbbb    bbwbbbbbbwbb    bbbb      ",
    "      bbbbmmmmbbbbbbbbbbbbmmmmbbbb      ",
    "      bwwbbbbbbbbbbbbbbbbbbbbbbwwb      ",
    "  rR  bbbbbbbbbbbbbbbbbbbbbbbbbbbb  rR  ",
    " rXXR bbbbbbbbbbbbbgGbbbbbbbbbbbbb rXXR ",
    "rXXXXRbbbbbbbbbbbbbppbbbbbbbbbbbbbrXXXXR",
    "XXXXXXbbbbbbbbbbbbbppbbbbbbbbbbbbbXXXXXX",
    "XXXXXXbbbbbbbbbbbbbppbbbbbbbbbbbbbXXXXXX",
    "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh",
    "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvVVvvvvvvv",
    "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvVVvvvvvvv",
    "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvVVVVvvvvvv",
    "                                        ",
    "              C A S T L E               ",
]
CASTLE_KEEP = range(14, 26)   # columns of the keep; the towers and walls stand beside it
CASTLE_HILLS_TOP = 14


def castle_colour(row, column, glyph):
    """The colour letter of a cell, from what it shows and where."""
    if glyph in CASTLE_LETTERS or glyph in 'wVqQzZ*':
        return 'y'
    if glyph in 'fi':
        return 'w'
    if glyph == '.':
        return 'lw'[(row + column) % 2]
    if glyph in 'rRX':
        return 'r' if row < CASTLE_HILLS_TOP else 'g' if glyph == 'X' else 'G'
    if glyph in 'bmgG':
        return 'l' if column in CASTLE_KEEP else 'm'
    return {'p': 'n', 'h': 'G', 'v': 'bB'[column % 7 == 3]}.get(glyph, 'w')


def castle_font():
    """The 2,048 bytes of the castle's font: every glyph drawn above, blank elsewhere."""
    bits = [0] * 2048
    for code, glyph in castle_codes().items():
        rows = CASTLE_LETTERS.get(glyph) or CASTLE_TILES[glyph]
        for k, row in enumerate(rows):
            bits[code * 8 + k] = int(row.replace('#', '1').replace('.', '0'), 2)
    return bits


def castle_codes():
    """Screen code -> drawing character: letters at their own codes, tiles from $40 on."""
    codes = {ord(letter) - ord('A') + 1: letter for letter in CASTLE_LETTERS}
    codes.update({0x40 + number: name for number, name in enumerate(CASTLE_TILES)})
    return codes


def castle_workspace():
    """The castle as a Petmate workspace (version 2) that names its font as a custom font."""
    check_layer('glyphs', CASTLE_GLYPHS, HEIGHT)
    code_of = {glyph: code for code, glyph in castle_codes().items()}
    code_of[' '] = 0x20
    rows = [[{'code': code_of[glyph], 'color': COLOURS[castle_colour(row, column, glyph)]}
             for column, glyph in enumerate(glyphs)]
            for row, glyphs in enumerate(CASTLE_GLYPHS)]
    screen = {'width': WIDTH, 'height': HEIGHT, 'backgroundColor': COLOURS['k'],
              'borderColor': COLOURS['b'], 'charset': 'custom_1', 'name': 'castle', 'framebuf': rows}
    font = {'name': 'Castle', 'font': {'bits': castle_font(), 'charOrder': list(range(256))}}
    workspace = {'version': 2, 'screens': [0], 'framebufs': [screen],
                 'customFonts': {'custom_1': font}}
    return json.dumps(workspace, separators=(',', ':')) + '\n'


def main():
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / 'examples')
    out.mkdir(parents=True, exist_ok=True)
    night = [night_frame(number) for number in range(8)]
    (out / 'animation.c').write_text(tovra_source(night, UPPER, COLOURS['b'], COLOURS['k']))
    (out / 'still.c').write_text(tovra_source([welcome_frame()], LOWER, COLOURS['B'], COLOURS['b']))
    harbour = harbour_frame()
    (out / 'still-upper.c').write_text(tovra_source([harbour], UPPER, COLOURS['B'], COLOURS['B']))
    (out / 'still-upper-screen.txt').write_text(sorvi_export(harbour[0]))
    (out / 'still-upper-colors.txt').write_text(sorvi_export(harbour[1]))
    (out / 'directory.c').write_text(
        tovra_source([directory_frame()], UPPER, COLOURS['B'], COLOURS['b'], DIRECTORY_HEIGHT))
    (out / 'castle.petmate').write_text(castle_workspace())


if __name__ == '__main__':
    main()
