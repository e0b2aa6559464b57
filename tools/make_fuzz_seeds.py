#!/usr/bin/env python3
"""Writes the seed inputs of glyphor's fuzz harnesses into tests/fuzz/corpus/<harness>/.

    python3 tools/make_fuzz_seeds.py [corpus folder]

Each seed is built here from a few drawn bytes: a well-formed file of its format, plus the odd
shapes other programs and old disks produce (truncated, missing parts, other line ends). The
fuzzers start from these; tests/fuzz/fuzz_corpus_test.cpp replays them as ordinary tests. The
files named found-* beside them are a few small inputs the fuzzers reached new code with
(minimised by libFuzzer's -merge), kept so that the replay covers those paths too.
"""
import json
import pathlib
import sys

WIDTH, HEIGHT = 40, 25
CELLS = WIDTH * HEIGHT

# A picture that uses every screen code, reverse ones included, and every colour.
SCREEN = bytes(i % 256 for i in range(CELLS))
COLORS = bytes((i // 7) % 16 for i in range(CELLS))


def prg(load_address, content):
    return bytes([load_address & 0xff, load_address >> 8]) + content


def decimal_rows(values, width, line_end):
    rows = [values[i:i + width] for i in range(0, len(values), width)]
    return ''.join(''.join(f'{v},' for v in row) + line_end for row in rows)


def tovra_frame(index, border, background, screen, colors, width, line_end='\n'):
    return (f'unsigned char frame{index:04d}[]={{// border,bg,chars,colors{line_end}'
            f'{border},{background},{line_end}'
            + decimal_rows(screen, width, line_end) + decimal_rows(colors, width, line_end)
            + f'}};{line_end}')


def tovra_seeds():
    small_screen = bytes([1, 2, 160, 32, 81, 87, 224, 255])
    small_colors = bytes([0, 1, 2, 3, 12, 13, 14, 15])
    yield 'still_4x2', (tovra_frame(0, 14, 6, small_screen, small_colors, 4)
                        + '// META: 4 2 C64 upper\n')
    two = (tovra_frame(0, 0, 11, small_screen, small_colors, 4, '\r\n')
           + tovra_frame(1, 1, 12, small_screen[::-1], small_colors[::-1], 4, '\r\n'))
    yield 'two_frames_crlf_lower', two + '// META: 4 2 C64 lower\r\n'
    yield 'meta_first', '// META: 2 1 C64 upper\n' + tovra_frame(0, 3, 4, b'\x41\x42', b'\x05\x07', 2)
    yield 'no_meta', tovra_frame(0, 2, 5, SCREEN, COLORS, WIDTH)
    # Empty fields, four-digit numbers and a type text nobody knows.
    yield 'odd_fields', 'char f[]={\n,1234,\n,,7,\n9999,0,\n};\n// META: 2 1 C64 other\n'
    yield 'meta_huge', tovra_frame(0, 1, 1, b'\x20', b'\x01', 1) + '// META: 99999999 99999999 C64 upper\n'


def tovra_prg_program():
    # The display program's bytes do not matter to the reader, except the three it patches.
    program = bytearray(98)
    program[0:2] = b'\x01\x08'
    program[20] = 0x16  # $D018 value: lower case
    program[25] = 14    # border
    program[30] = 6     # background
    return bytes(program)


def tovra_prg_seeds():
    program = tovra_prg_program()
    yield 'full', program + SCREEN + COLORS
    yield 'tall_50_rows', program + SCREEN + SCREEN + COLORS + COLORS
    yield 'screen_only', program + SCREEN
    yield 'program_only', program
    yield 'too_short', program[:40]


def raw_seeds(load_address, content):
    yield 'full', prg(load_address, content)
    yield 'three_rows', prg(load_address, content[:3 * WIDTH])
    yield 'ragged', prg(load_address, content[:WIDTH + 7])
    yield 'address_only', prg(load_address, b'')
    yield 'one_byte', b'\x00'


def sorvi_seeds():
    rows = [SCREEN[i:i + WIDTH] for i in range(0, CELLS, WIDTH)]
    yield 'export_25_rows', ''.join('row: ' + ','.join(str(v) for v in row) + '\n' for row in rows)
    yield 'crlf_empty_fields', 'x,,5,\r\n y 1,2,,\r\n\r\n z 300,999\n'
    yield 'long_row', ' ' + ','.join(str(i % 256) for i in range(100)) + '\n'
    yield 'no_digits', 'heading only\n\n'


# PETSCII control codes the SEQ reader follows.
WHITE, RED, RETURN, REVERSE_ON, REVERSE_OFF = 5, 28, 13, 18, 146
DOWN, UP, RIGHT, LEFT, CLEAR, LOWER, UPPER = 17, 145, 29, 157, 147, 14, 142


def seq_seeds():
    picture = bytes([CLEAR, LOWER, WHITE]) + b'HELLO' + bytes([REVERSE_ON, RED]) + b'WORLD'
    picture += bytes([RETURN, DOWN, DOWN, RIGHT, RIGHT, 0xa0, 0xc1, LEFT, UP, REVERSE_OFF])
    picture += bytes(range(32, 128)) + bytes(range(160, 256)) + bytes([RETURN])
    yield 'picture', picture
    yield 'every_byte', bytes(range(256))
    yield 'case_switches_quote', bytes([LOWER, UPPER, LOWER, 34, 65, 34, RETURN, CLEAR])
    yield 'far_down_and_back', bytes([DOWN]) * 300 + bytes([UP]) * 299 + b'X'


QUOTE, DELETE, INSERT, HOME = 34, 20, 148, 19


def play_seq_seeds():
    # A joined line at the bottom, opened further by inserts; frames cut at homes and clears;
    # quote and insert mode with the control codes they print.
    yield 'bottom', bytes([DOWN]) * 30 + b'A' * 45 + bytes([INSERT] * 3 + [HOME, DELETE, DELETE])
    yield 'frames', bytes([CLEAR]) + b'HELLO' + bytes([HOME, RED]) + b'WORLD' + bytes([CLEAR, HOME]) + b'X'
    yield 'modes', b'A' + bytes([QUOTE, DOWN, DELETE]) + b'B' + bytes([INSERT, INSERT, HOME, UP, LEFT, DELETE])


MCI_NORMAL = b'\\N'


def mci_pause(digit, case_byte):
    return b'\\S' + digit + bytes([case_byte])


def board_seeds():
    # Two head bytes (settings: --clr, --clr2, --lower; the delays), then a stream as a C*Base
    # board sends it: frames after homes with their pauses, long pauses, and commands left
    # unfinished or unknown.
    yield 'frames', bytes([0x00, 0x0c]) + MCI_NORMAL + bytes([UPPER, HOME]) + b'HELLO' + \
        mci_pause(b'3', UPPER) + b'\\S0' + MCI_NORMAL + bytes([HOME, RED]) + b'WORLD' + \
        mci_pause(b'9', UPPER) + b'\\S0' + MCI_NORMAL
    yield 'pauses', bytes([0x05, 0x2d]) + MCI_NORMAL + bytes([LOWER, HOME]) + b'A' + \
        mci_pause(b'9', LOWER) * 6 + b'\\S0' + MCI_NORMAL + bytes([HOME]) + b'B\\S\\X\\' + \
        bytes([RETURN, HOME]) + b'C\\S'
    yield 'clears', bytes([0x03, 0xff, CLEAR]) + b'A' + mci_pause(b'5', UPPER) + \
        bytes([CLEAR, REVERSE_ON]) + b'B\\S0' + MCI_NORMAL + bytes([HOME, QUOTE]) + b'Q\\'


D64_BYTES = 174848
SECTORS_PER_TRACK = [21] * 17 + [19] * 7 + [18] * 6 + [17] * 5


def utf8_seeds():
    # Text as --save-utf8 and --save-ansi write it, and what other programs make of it.
    art = '\u2588\u2584\u2580 AB\u2660\n\u256d\u2500\u256e\U0001fb7c\U0001fb90x\n'
    yield 'plain_two_frames', (art + '\f\n' + art[::-1].strip() + '\n').encode()
    sgr = '\x1b[38;2;255;255;255;48;2;0;0;0mA\x1b[38;2;0;0;0;48;2;136;0;0mB\x1b[48;2;0;0;0m \x1b[0m\n'
    yield 'ansi_colours', (sgr * 3).encode()
    played = '\x1b[2J\x1b[H' + sgr + '\x1b[H' + sgr.replace('A', '\u2592')
    yield 'ansi_played_frames', played.encode()
    yield 'malformed', b'\xef\xbb\xbfA\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe2\x96\r\n\x1b[38;5;9m\x1b[;;;m\x1b'
    yield 'unknown_characters', 'caf\u00e9 \u20ac \t\u00a0\n\n\n'.encode()


def d64_offset(track, sector):
    return (sum(SECTORS_PER_TRACK[:track - 1]) + sector) * 256


def d64_seed():
    image = bytearray(D64_BYTES)
    header = d64_offset(18, 0)
    image[header:header + 2] = b'\x12\x01'
    image[header + 0x90:header + 0xa0] = b'SEED DISK'.ljust(16, b'\xa0')
    image[header + 0xa0:header + 0xa7] = b'\xa0\xa0ID\xa02A'
    # Sector 1 holds eight entries and links to sector 4, which holds the last two.
    names = [b'\x12HELLO', b'WORLD\x92', b'\xa0\xa0', b'-=*=-', b'', b'DEL FILE', b'LAST', b'ONE']
    for sector, link, entries in ((1, (18, 4), names), (4, (0, 255), [b'SECTOR4', b'END'])):
        base = d64_offset(18, sector)
        image[base:base + 2] = bytes(link)
        for i, name in enumerate(entries):
            entry = base + 32 * i
            file_type = 0 if name == b'' else (0x80 if name == b'DEL FILE' else 0x82)
            image[entry + 2] = file_type
            image[entry + 5:entry + 21] = name.ljust(16, b'\xa0')
    return bytes(image)


def petmate_screen(width, height, charset, seed):
    rows = [[{'code': (seed + r * width + c) % 256, 'color': (r + c) % 16} for c in range(width)]
            for r in range(height)]
    return {'width': width, 'height': height, 'backgroundColor': 6, 'borderColor': 14,
            'charset': charset, 'name': f'screen_{seed + 1:03d}', 'framebuf': rows}


def petmate_seeds():
    small = [petmate_screen(4, 3, 'upper', 0), petmate_screen(4, 3, 'lower', 1)]
    version2 = {'version': 2, 'screens': [1, 0], 'framebufs': small,
                'customFonts': {'custom_1': {'name': 'mine', 'font': {
                    'bits': [i % 256 for i in range(2048)], 'charOrder': list(range(256))}}}}
    font_screen = dict(small[0], charset='custom_1')
    mixed = {'version': 2, 'screens': [0, 1, 2],
             'framebufs': [small[0], font_screen, petmate_screen(2, 2, 'upper', 2)]}
    bare = {'framebufs': [{'framebuf': [[{'code': 1}] * 40] * 25}]}
    return [
        ('one_line', json.dumps(version2, separators=(',', ':'))),
        ('pretty', json.dumps({'version': 1, 'screens': [0],
                               'framebufs': [petmate_screen(40, 25, 'upper', 0)]}, indent=2)),
        ('custom_font_mixed_sizes', json.dumps(mixed)),
        ('defaults_missing', json.dumps(bare)),
    ]


# The C64's own colours (glyphor's palette), for pictures of screens.
PALETTE = [(0, 0, 0), (255, 255, 255), (150, 40, 46), (91, 214, 206), (159, 45, 173), (65, 185, 54),
           (39, 36, 196), (239, 243, 71), (159, 72, 21), (94, 53, 0), (218, 95, 102), (71, 71, 71),
           (120, 120, 120), (145, 255, 132), (104, 100, 255), (174, 174, 174)]


def screen_row_picture(Image, background, scale=1):
    """One text row of 40 cells, each space (32) or reverse space (160, a filled cell) in a
    colour of its own: a screen picture drawn without any glyph of the character ROM."""
    picture = Image.new('RGB', (320 * scale, 8 * scale), PALETTE[background])
    for cell in range(40):
        if cell % 3 != 1:
            picture.paste(PALETTE[cell % 16], (cell * 8 * scale, 0, (cell * 8 + 8) * scale, 8 * scale))
    return picture


def image_seeds():
    """Small PNG, GIF and JPEG files: screens (exact recovery) and a ramp (best fit). Needs
    Pillow (Debian's python3-pil) and netpbm; without Pillow the committed seeds stay as
    they are."""
    try:
        from PIL import Image
    except ImportError:
        print('no Pillow: the image seeds are left as they are')
        return []
    import io
    import subprocess

    def saved(picture, kind, **options):
        out = io.BytesIO()
        picture.save(out, kind, **options)
        return out.getvalue()

    row = screen_row_picture(Image, 6)
    # Pillow writes no interlaced PNG; netpbm's pnmtopng does.
    interlaced = subprocess.run(['pnmtopng', '-interlace'], input=saved(row, 'PPM'),
                                capture_output=True, check=True).stdout
    ramp = Image.new('RGB', (24, 16))
    ramp.putdata([(x * 10, y * 15, 200 if (x - 12) ** 2 + (y - 8) ** 2 < 30 else 40)
                  for y in range(16) for x in range(24)])
    return [
        ('screen_row.png', saved(row, 'PNG')),
        ('screen_row_interlaced.png', interlaced),
        ('screen_row.gif', saved(row, 'GIF')),
        ('screen_anim.gif', saved(row, 'GIF', save_all=True,
                                  append_images=[screen_row_picture(Image, 0)], duration=100)),
        ('screen_row.jpg', saved(screen_row_picture(Image, 6, 2), 'JPEG', quality=90)),
        ('ramp.png', saved(ramp, 'PNG')),
        ('ramp.gif', saved(ramp.convert('P', palette=Image.ADAPTIVE, colors=8), 'GIF')),
        ('ramp.jpg', saved(ramp, 'JPEG', quality=75)),
        ('ramp_grey_alpha.png', saved(ramp.convert('LA'), 'PNG')),
        ('ramp_cmyk.jpg', saved(ramp.convert('CMYK'), 'JPEG', quality=75)),
    ]


def write(folder, name, content):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(content.encode('latin-1') if isinstance(content, str) else content)


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parent.parent / 'tests/fuzz/corpus')
    harnesses = {
        'tovra': tovra_seeds(),
        'tovra_prg': tovra_prg_seeds(),
        'screen': raw_seeds(0x0400, SCREEN),
        'colors': raw_seeds(0xd800, COLORS + bytes([0xf5, 0xff])),
        'sorvi': sorvi_seeds(),
        'seq': seq_seeds(),
        'play_seq': play_seq_seeds(),
        'board': board_seeds(),
        'd64': [('image', d64_seed())],
        'petmate': petmate_seeds(),
        'image': image_seeds(),
        'utf8': utf8_seeds(),
    }
    for harness, seeds in harnesses.items():
        for name, content in seeds:
            write(root / harness, name, content)
    write_sequence_seeds(root / 'sequence')


def sequence_head(steps):
    """The harness reads a step count, then three bytes a step: kind, choice, argument."""
    return bytes([len(steps)]) + b''.join(bytes(step) for step in steps)


def write_sequence_seeds(folder):
    # Kinds: 0 load, 1 save, 2 flag, 3 number; the choice picks within the kind's options
    # (modulo their count), so these stay valid as options are added.
    tall = sequence_head([(0, 2, 1), (3, 0, 200), (1, 0, 0), (1, 5, 1), (0, 0, 0), (1, 9, 2)])
    write(folder, 'screen_tall_then_saves', tall + prg(0x0400, SCREEN))
    loops = sequence_head([(0, 0, 1), (3, 1, 3), (2, 5, 0), (1, 1, 0), (1, 4, 1), (1, 7, 2)])
    write(folder, 'tovra_loops_saves', loops + b'a[]={\n1,2,\n65,66,\n1,2,\n};\n// META: 2 1 C64 lower\n')
    merge = sequence_head([(0, 6, 1), (2, 4, 0), (3, 2, 7), (3, 3, 1), (1, 6, 0), (1, 12, 1)])
    write(folder, 'seq_merge_delays', merge + bytes([LOWER, RED]) + b'AB' + bytes([RETURN]) + b'CD')


if __name__ == '__main__':
    main()
