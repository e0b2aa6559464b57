#!/usr/bin/python3
"""Sizes and times of glyphor's --shortest GIFs beside its default GIFs, gifsicle -O3 and Pillow.

    /usr/bin/python3 bench/gif_shortest.py [--glyphor build-bench/glyphor] [--frames 1000]
                                           [--runs 5] [--no-install]

Five inputs: a 1,000-frame 40 x 25 animation in which 30 random cells change a frame (random
screen codes, random colours), 6 frames of random cells on red in which 3 cells change a frame,
the bundled 8-frame sample (examples/animation.c), its frames repeated (twice forwards, once
backwards, each frame shown twice) and a still (examples/still.c). For each, side by side in one
run: glyphor's default GIF, glyphor --shortest, gifsicle -O3 of glyphor's default GIF (what the
standard optimiser makes of the same frames), gifsicle -O3 of glyphor's --shortest GIF (what it
still finds to squeeze) and Pillow saving the same frames drawn to true colour. glyphor runs on every core the
process may use; the times are medians of wall time, glyphor's including the load of its C
source. gifsicle and Pillow are Debian packages (gifsicle, python3-pil), installed with apt-get
when missing unless --no-install is given; the character ROM that draws the frames for Pillow
comes from shared/c64/chargen.bin beside the source tree.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

import gif_peers
from gif_peers import BLACK, CHARGEN, HEIGHT, PILLOW_CHILD, SOURCE, WIDTH, measure, render, write_tovra

PACKAGES = ['gifsicle', 'python3-pil', 'time']
CHANGED_CELLS = 30
FEW_CHANGED_CELLS, FEW_FRAMES, RED = 3, 6, 2


def install_missing():
    gif_peers.PEER_PACKAGES = PACKAGES
    gif_peers.install_peers()


def random_changes(count, changed=CHANGED_CELLS, seed=22):
    """`count` frames: frame 0 random cells, then `changed` random cells a frame."""
    rng = random.Random(seed)
    cells = WIDTH * HEIGHT
    codes = [rng.randrange(256) for _ in range(cells)]
    colours = [rng.randrange(16) for _ in range(cells)]
    frames = [(codes[:], colours[:])]
    for _ in range(1, count):
        for cell in rng.sample(range(cells), changed):
            codes[cell] = rng.randrange(256)
            colours[cell] = rng.randrange(16)
        frames.append((codes[:], colours[:]))
    return frames


def read_tovra(path):
    """The frames, border, background and character set of a Tovra C-source file."""
    text = open(path).read()
    frames, border, background = [], 0, 0
    for body in re.findall(r'\{([^}]*)\}', text):
        values = [int(v) for v in re.findall(r'\d+', re.sub(r'//[^\n]*', '', body))]
        border, background = values[0], values[1]
        cells = WIDTH * HEIGHT
        frames.append((values[2:2 + cells], values[2 + cells:2 + 2 * cells]))
    lower = re.search(r'META:.*lower', text) is not None
    return frames, border, background, 1 if lower else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--glyphor', default=str(SOURCE / 'build-bench' / 'glyphor'))
    parser.add_argument('--frames', type=int, default=1000)
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--no-install', action='store_true')
    args = parser.parse_args()
    if not args.no_install:
        install_missing()
    glyphor = gif_peers.built_glyphor(args.glyphor)
    chargen = CHARGEN.read_bytes()

    work = tempfile.mkdtemp(prefix='glyphor-gif-shortest-')
    try:
        random_source = os.path.join(work, 'random.c')
        write_tovra(random_source, random_changes(args.frames), 14, BLACK)
        few_source = os.path.join(work, 'few.c')
        write_tovra(few_source, random_changes(FEW_FRAMES, FEW_CHANGED_CELLS), 14, RED)
        sample = str(SOURCE / 'examples' / 'animation.c')
        sample_frames, border, background, _ = read_tovra(sample)
        repeat_source = os.path.join(work, 'repeat.c')
        # Frames that come again: the sample twice, then backwards, each frame shown twice.
        repeated = [f for f in sample_frames * 2 + sample_frames[::-1] for _ in range(2)]
        write_tovra(repeat_source, repeated, border, background)
        inputs = [(f'{args.frames} frames, {CHANGED_CELLS} random cells change a frame', random_source),
                  (f'{FEW_FRAMES} frames on red, {FEW_CHANGED_CELLS} random cells change a frame',
                   few_source),
                  ('bundled sample, 8 frames', sample),
                  (f'the sample\'s frames repeated, {len(repeated)} frames', repeat_source),
                  ('still', str(SOURCE / 'examples' / 'still.c'))]
        tables = [measure_input(args, glyphor, chargen, work, name, source)
                  for name, source in inputs]
        print()
        print(f'{os.cpu_count()} CPUs, load average {os.getloadavg()[0]:.1f} at the end; medians of '
              f'{args.runs} runs; glyphor on every core, its times including the load')
        for name, rows in tables:
            print()
            print(f'{name}:')
            print()
            print('| tool | wall s | file bytes |')
            print('|---|---|---|')
            for row_name, row in rows:
                print(f'| {row_name} | {row.wall:.3f} | {row.size} |')
    finally:
        shutil.rmtree(work)


def measure_input(args, glyphor, chargen, work, name, source):
    print(f'{name}:', flush=True)
    frames, _, background, charset = read_tovra(source)
    count = len(frames)
    load = [glyphor, '--load-tovra', source] + (['--mergeanim'] if count > 1 else [])
    plain, short, squeezed, resqueezed, pil = (
        os.path.join(work, n) for n in ('plain.gif', 'short.gif', 'squeezed.gif', 'resqueezed.gif',
                                        'pillow.gif'))
    rows = [('glyphor', measure('glyphor', count, args.runs, load + ['--save-gif', plain], plain, work)),
            ('glyphor --shortest', measure('glyphor --shortest', count, args.runs,
                                           load + ['--shortest', '--save-gif', short], short, work)),
            ('gifsicle -O3 of glyphor\'s', measure('gifsicle -O3', count, args.runs,
                                                   ['gifsicle', '-O3', plain, '-o', squeezed],
                                                   squeezed, work)),
            ('gifsicle -O3 of glyphor --shortest', measure('gifsicle -O3 of --shortest', count, args.runs,
                                                            ['gifsicle', '-O3', short, '-o', resqueezed],
                                                            resqueezed, work))]
    raw = os.path.join(work, 'frames.rgb')
    with open(raw, 'wb') as out:
        out.writelines(render(frames, background, chargen[2048 * charset:2048 * (charset + 1)]))
    size = 8 * WIDTH * 8 * HEIGHT * 3
    rows.append(('Pillow 9 (save only)',
                 measure('Pillow', count, args.runs,
                         ['/usr/bin/python3', '-I', '-c', PILLOW_CHILD, raw, pil, str(count), str(size)],
                         pil, work, inner_time=True)))
    plain_row, shortest, gifsicle = rows[0][1], rows[1][1], rows[2][1]
    print(f'  --shortest is {gifsicle.wall / shortest.wall:.1f}x faster than gifsicle -O3, '
          f'{shortest.size} against {gifsicle.size} bytes ({shortest.size - gifsicle.size:+d}); '
          f'{shortest.wall / plain_row.wall:.2f}x the wall time of the default', flush=True)
    return name, rows


if __name__ == '__main__':
    main()
