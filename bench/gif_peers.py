#!/usr/bin/python3
"""Times glyphor's animated GIF export against the tools a user would otherwise pick.

    /usr/bin/python3 bench/gif_peers.py [--glyphor build-bench/glyphor] [--frames 1000]
                                        [--runs 5] [--magick-frames 100] [--no-install]

It draws a 1,000-frame 40 x 25 animation, writes it as a Tovra C-source file for glyphor and
renders the same frames to true colour for the others: Pillow (the frames as RGB images in
memory), ffmpeg (palettegen and paletteuse in one pass) and ImageMagick's convert (on fewer
frames, since it is slow; its rate is scaled to the full count). Each tool runs several times on
the same machine; the table shows medians of wall time, frames per second and peak memory, the
file size, and how many times faster glyphor is. glyphor runs once with every core it may use
and once pinned to a single core. Its memory is also shown beyond what the load alone takes.

The peers are Debian packages (ffmpeg, imagemagick, python3-pil); the set-up step installs
whichever is missing with apt-get unless --no-install is given. The character ROM image that
renders the frames for the peers comes from shared/c64/chargen.bin beside the source tree.
"""
import argparse
import math
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = pathlib.Path(__file__).resolve().parent.parent
CHARGEN = SOURCE.parent / 'shared' / 'c64' / 'chargen.bin'
WIDTH, HEIGHT = 40, 25
PICTURE_WIDTH, PICTURE_HEIGHT = 8 * WIDTH, 8 * HEIGHT
INIT_DELAY_MS, FRAME_DELAY_MS = 2000, 100

# The 16 C64 colours as glyphor draws them (red, green, blue).
CBM_COLOURS = [
    (0, 0, 0), (255, 255, 255), (150, 40, 46), (91, 214, 206),
    (159, 45, 173), (65, 185, 54), (39, 36, 196), (239, 243, 71),
    (159, 72, 21), (94, 53, 0), (218, 95, 102), (71, 71, 71),
    (120, 120, 120), (145, 255, 132), (104, 100, 255), (174, 174, 174),
]
BLACK, WHITE, CYAN, BLUE, YELLOW, DARK_GREY, GREY, LIGHT_BLUE, LIGHT_GREY = 0, 1, 3, 6, 7, 11, 12, 14, 15

# Debian packages of the peers, and GNU time, which measures everyone's memory.
PEER_PACKAGES = ['ffmpeg', 'imagemagick', 'python3-pil', 'time']
TIME = '/usr/bin/time'

SPACE, REVERSE_SPACE, STAR, DOT = 0x20, 0xa0, 0x2a, 0x2e
HORIZONTAL, VERTICAL = 0x40, 0x5d
CORNERS = (0x70, 0x6e, 0x6d, 0x7d)  # top left, top right, bottom left, bottom right
# Quadrant glyphs by their pixels: top left, top right, bottom left, bottom right.
QUADRANTS = {
    (0, 0, 0, 0): 0x20, (1, 0, 0, 0): 0x7e, (0, 1, 0, 0): 0x7c, (0, 0, 1, 0): 0x7b,
    (0, 0, 0, 1): 0x6c, (1, 1, 0, 0): 0xe2, (0, 0, 1, 1): 0x62, (1, 0, 1, 0): 0x61,
    (0, 1, 0, 1): 0xe1, (1, 0, 0, 1): 0x7f, (0, 1, 1, 0): 0xff, (0, 1, 1, 1): 0xfe,
    (1, 0, 1, 1): 0xfc, (1, 1, 0, 1): 0xfb, (1, 1, 1, 0): 0xec, (1, 1, 1, 1): 0xa0,
}
BANNER = '  GLYPHOR * PETSCII IN MOTION * 1000 FRAMES OF C64 TEXT MODE ART *'


def install_peers():
    """The benchmark's set-up step: apt-get installs the peers that are missing."""
    missing = [p for p in PEER_PACKAGES
               if subprocess.run(['dpkg-query', '-W', '-f=${Status}', p], capture_output=True,
                                 text=True).stdout.find('install ok installed') < 0]
    if not missing:
        return
    print('installing:', ' '.join(missing), flush=True)
    env = dict(os.environ, DEBIAN_FRONTEND='noninteractive')
    subprocess.run(['apt-get', 'update', '-qq'], check=True, env=env)
    subprocess.run(['apt-get', 'install', '-y', '-qq'] + missing, check=True, env=env)


def screen_code_of(ch):
    if 'A' <= ch <= 'Z':
        return ord(ch) - ord('A') + 1
    return ord(ch) if ' ' <= ch <= '?' else SPACE


def draw_animation(count):
    """`count` frames of screen codes and colour indices, each a list of WIDTH x HEIGHT: a
    starfield drifting left inside a frame, a bouncing ball of quadrant glyphs, a band of
    colour bars that cycles through all 16 colours, and a scrolling banner."""
    stars = [((i * 37) % (WIDTH - 2) + 1, (i * 11) % 18 + 1, 1 + i % 3) for i in range(48)]
    frames = []
    for f in range(count):
        codes = [SPACE] * (WIDTH * HEIGHT)
        colours = [LIGHT_BLUE] * (WIDTH * HEIGHT)

        def put(r, c, code, colour):
            codes[r * WIDTH + c] = code
            colours[r * WIDTH + c] = colour

        for c in range(1, WIDTH - 1):
            put(0, c, HORIZONTAL, LIGHT_BLUE)
            put(HEIGHT - 1, c, HORIZONTAL, LIGHT_BLUE)
        for r in range(1, HEIGHT - 1):
            put(r, 0, VERTICAL, LIGHT_BLUE)
            put(r, WIDTH - 1, VERTICAL, LIGHT_BLUE)
        for (r, c), code in zip(((0, 0), (0, WIDTH - 1), (HEIGHT - 1, 0), (HEIGHT - 1, WIDTH - 1)),
                                CORNERS):
            put(r, c, code, LIGHT_BLUE)
        for x, y, speed in stars:
            c = 1 + (x - 1 - f * speed // 2) % (WIDTH - 2)
            put(y, c, STAR if speed == 3 else DOT, (WHITE, LIGHT_GREY, GREY)[speed - 1])
        # The ball: a disc of radius 3 pixels at half-cell resolution, bouncing in rows 1-18.
        bx = 4 + abs((f * 3) % 60 - 30)
        by = 4 + abs(f % 26 - 13)
        for r in range(max(1, (by - 4) // 2), min(19, (by + 5) // 2 + 1)):
            for c in range(max(1, (bx - 4) // 2), min(WIDTH - 1, (bx + 5) // 2 + 1)):
                quad = tuple(int((2 * c + dx - bx) ** 2 + (2 * r + dy - by) ** 2 <= 10)
                             for dy in (0, 1) for dx in (0, 1))
                if any(quad):
                    put(r, c, QUADRANTS[quad], YELLOW)
        # Colour bars: reverse spaces whose colours wave and cycle through all 16.
        for r in range(19, 22):
            for c in range(1, WIDTH - 1):
                wave = int(3.5 * math.sin((c + f) / 5.0) + 3.5 * math.sin((r * 7 + f) / 9.0))
                put(r, c, REVERSE_SPACE, (wave + f // 8) % 16)
        text = BANNER[f % len(BANNER):] + BANNER
        for c in range(1, WIDTH - 1):
            put(22, c, screen_code_of(text[c - 1]), (CYAN, WHITE, YELLOW)[(c + f // 4) % 3])
        frames.append((codes, colours))
    return frames


def write_tovra(path, frames, border, background):
    with open(path, 'w') as out:
        for n, (codes, colours) in enumerate(frames):
            out.write(f'unsigned char frame{n:04d}[]={{// border,bg,chars,colors\n')
            out.write(f'{border},{background},\n')
            for cells in (codes, colours):
                for r in range(HEIGHT):
                    out.write(''.join(f'{v},' for v in cells[r * WIDTH:(r + 1) * WIDTH]) + '\n')
            out.write('};\n')
        out.write(f'// META: {WIDTH} {HEIGHT} C64 upper\n')


def render(frames, background, chargen):
    """The frames as 320 x 200 RGB pictures, drawn the way glyphor draws them."""
    cache = {}

    def glyph_rows(code, colour):
        key = (code, colour)
        if key not in cache:
            fg, bg = bytes(CBM_COLOURS[colour]), bytes(CBM_COLOURS[background])
            cache[key] = [b''.join(fg if chargen[code * 8 + j] & (0x80 >> k) else bg
                                   for k in range(8)) for j in range(8)]
        return cache[key]

    pictures = []
    for codes, colours in frames:
        rows = []
        for r in range(HEIGHT):
            cells = [glyph_rows(codes[r * WIDTH + c], colours[r * WIDTH + c]) for c in range(WIDTH)]
            rows.extend(b''.join(cell[j] for cell in cells) for j in range(8))
        pictures.append(b''.join(rows))
    return pictures


# Run by a child python3: Pillow encodes the frames, already in memory as RGB images.
PILLOW_CHILD = '''
import sys, time
from PIL import Image
path, out, count, size = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
with open(path, 'rb') as f:
    data = f.read(count * size)
images = [Image.frombytes('RGB', (320, 200), data[i * size:(i + 1) * size]) for i in range(count)]
del data
start = time.perf_counter()
images[0].save(out, save_all=True, append_images=images[1:], duration=[%d] + [%d] * (count - 1),
               loop=0)
print(time.perf_counter() - start)
''' % (INIT_DELAY_MS, FRAME_DELAY_MS)


def run_timed(words, work, cpus=None):
    """Runs a command; returns (wall seconds, peak resident MiB, its standard output). The
    peak comes from GNU time, which starts the command from its own small process: a child
    forked from this Python would count Python's pages as its own."""
    report = os.path.join(work, 'time.txt')
    preexec = (lambda: os.sched_setaffinity(0, cpus)) if cpus else None
    start = time.perf_counter()
    done = subprocess.run([TIME, '-f', '%M', '-o', report] + words, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, preexec_fn=preexec)
    wall = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f'{" ".join(words)} failed with status {done.returncode}: '
                 f'{done.stderr.decode(errors="replace")}')
    with open(report) as f:
        peak = int(f.read().split()[-1]) / 1024.0
    return wall, peak, done.stdout.decode()


class Row:
    def __init__(self, name, frames, walls, peaks, size):
        self.name, self.frames, self.size = name, frames, size
        self.wall = statistics.median(walls)
        self.peak = statistics.median(peaks)

    def seconds_for(self, frames):
        return self.wall * frames / self.frames


def measure(name, frames, runs, words, output, work, cpus=None, inner_time=False):
    walls, peaks = [], []
    for _ in range(runs):
        if output and os.path.exists(output):
            os.remove(output)
        wall, peak, out = run_timed(words, work, cpus)
        walls.append(float(out.split()[-1]) if inner_time else wall)
        peaks.append(peak)
    row = Row(name, frames, walls, peaks, os.path.getsize(output) if output else 0)
    print(f'  {name}: {row.wall:.3f} s, {row.peak:.1f} MiB', flush=True)
    return row


def built_glyphor(path):
    """The absolute path of a built glyphor; exits when it or the character ROM is missing."""
    if not CHARGEN.exists():
        sys.exit(f'{CHARGEN} is missing: it renders the frames for the peers')
    glyphor = os.path.abspath(path)
    if not os.access(glyphor, os.X_OK):
        sys.exit(f'{glyphor} is not built (cmake --workflow --preset bench)')
    return glyphor


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--glyphor', default=str(SOURCE / 'build-bench' / 'glyphor'))
    parser.add_argument('--frames', type=int, default=1000)
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--magick-frames', type=int, default=100)
    parser.add_argument('--no-install', action='store_true')
    parser.add_argument('--only-glyphor', action='store_true', help='skip the peers')
    args = parser.parse_args()

    if not args.no_install and not args.only_glyphor:
        install_peers()
    glyphor = built_glyphor(args.glyphor)

    work = tempfile.mkdtemp(prefix='glyphor-gif-peers-')
    try:
        print(f'drawing {args.frames} frames ...', flush=True)
        frames = draw_animation(args.frames)
        source = os.path.join(work, 'animation.c')
        write_tovra(source, frames, BLUE, BLACK)
        cpus = sorted(os.sched_getaffinity(0))
        gif = os.path.join(work, 'glyphor.gif')
        load = [glyphor, '--load-tovra', source, '--mergeanim']
        export = load + ['--save-gif', gif]
        base = measure('glyphor, load only', args.frames, args.runs, load, None, work)
        glyphors = [measure(f'glyphor, {len(cpus)} cores', args.frames, args.runs, export, gif, work),
                    measure('glyphor, 1 core', args.frames, args.runs, export, gif, work,
                            cpus={cpus[0]})]
        peers = [] if args.only_glyphor else measure_peers(args, frames, work)
        report(glyphors, peers, base, args.frames)
    finally:
        shutil.rmtree(work)


def measure_peers(args, frames, work):
    print('rendering the frames for the peers ...', flush=True)
    chargen = CHARGEN.read_bytes()[:2048]
    raw = os.path.join(work, 'frames.rgb')
    with open(raw, 'wb') as out:
        out.writelines(render(frames, BLACK, chargen))
    size = PICTURE_WIDTH * PICTURE_HEIGHT * 3
    few = min(args.magick_frames, args.frames)
    raw_few = os.path.join(work, 'few.rgb')
    with open(raw, 'rb') as whole, open(raw_few, 'wb') as part:
        part.write(whole.read(few * size))
    geometry = f'{PICTURE_WIDTH}x{PICTURE_HEIGHT}'
    pil, ff, im = (os.path.join(work, name) for name in ('pillow.gif', 'ffmpeg.gif', 'magick.gif'))
    return [
        measure('Pillow 9 (save only)', args.frames, args.runs,
                ['/usr/bin/python3', '-I', '-c', PILLOW_CHILD, raw, pil, str(args.frames), str(size)],
                pil, work, inner_time=True),
        measure('ffmpeg palettegen+paletteuse', args.frames, args.runs,
                ['ffmpeg', '-v', 'error', '-y', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-s', geometry,
                 '-r', '10', '-i', raw, '-filter_complex',
                 '[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse', '-loop', '0', ff], ff, work),
        measure('ImageMagick convert', few, max(1, args.runs // 2),
                ['convert', '-size', geometry, '-depth', '8', '-delay', '10', f'rgb:{raw_few}',
                 '-loop', '0', im], im, work),
    ]


def report(glyphors, peers, base, frames):
    print()
    print(f'{frames} frames of 40 x 25 cells (320 x 200 pixels); medians; '
          f'{os.cpu_count()} CPUs, load average {os.getloadavg()[0]:.1f} at the end')
    print()
    head = ['tool', 'frames', 'wall s', 'frames/s', 'peak MiB', 'file KiB']
    print('| ' + ' | '.join(head) + ' |')
    print('|' + '---|' * len(head))
    for r in glyphors + peers:
        print(f'| {r.name} | {r.frames} | {r.wall:.3f} | {r.frames / r.wall:.0f} | '
              f'{r.peak:.1f} | {r.size / 1024:.0f} |')
    print()
    print(f'glyphor\'s wall times include loading the C source: {base.wall:.3f} s and '
          f'{base.peak:.1f} MiB alone. The export itself takes '
          + ', '.join(f'{r.wall - base.wall:.3f} s and {r.peak - base.peak:.1f} MiB more '
                      f'({r.name.split(", ")[1]})' for r in glyphors) + '.')
    if peers:
        held = frames * PICTURE_WIDTH * PICTURE_HEIGHT * 3 / 2**20
        print(f'Pillow\'s time is its save alone; its peak counts the {held:.0f} MiB of frames it is '
              'handed in memory.')
        print()
        print('| glyphor, whole run, is faster than | '
              + ' | '.join(f'on {r.name.split(", ")[1]}' for r in glyphors) + ' |')
        print('|---|' + '---|' * len(glyphors))
        for p in peers:
            ratios = [p.seconds_for(frames) / g.seconds_for(frames) for g in glyphors]
            scaled = f' ({p.frames} frames, scaled)' if p.frames != frames else ''
            print(f'| {p.name}{scaled} | ' + ' | '.join(f'{x:.1f}x' for x in ratios) + ' |')


if __name__ == '__main__':
    main()
