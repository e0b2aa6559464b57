#!/usr/bin/python3
"""Times glyphor's PNG encoding against Pillow writing the same indexed picture.

    /usr/bin/python3 bench/png_peers.py [--bench build-bench/bench/glyphor_bench]
                                        [--glyphor build-bench/glyphor] [--runs 200]

glyphor_bench's BM_SavePng gives the time glyphor takes to draw and encode the harbour sample
(40 x 25) as a 4-bit indexed PNG, plain and in the border at scales 2, 4 and 8. For each of
those pictures glyphor writes the file once; Pillow (python3-pil) opens it, holds the decoded
picture in memory (palette mode, 16 entries) and saves it again to memory, as a 4-bit PNG at
its default compression and at the best one (level 9, as glyphor writes). Pillow's time is its
save alone, the median of --runs saves; glyphor's is the benchmark's mean per save.

Then whole runs as a user starts them, the medians of --process-runs: glyphor loading the
sample and saving the PNG, and python3 importing Pillow, making the same indexed picture from
its indices and palette (read beforehand) and saving it at level 9.
"""
import argparse
import io
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = pathlib.Path(__file__).resolve().parent.parent
SAMPLE = SOURCE / 'examples' / 'still-upper.c'

# (scale, border) as BM_SavePng's arguments name them.
CASES = [(1, 0), (2, 1), (4, 1), (8, 1)]


def glyphor_times(bench):
    """Microseconds per save of each case, from the benchmark's JSON report."""
    done = subprocess.run([bench, '--benchmark_filter=BM_SavePng', '--benchmark_format=json',
                           '--benchmark_min_time=0.5'], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f'{bench} failed: {done.stderr}')
    times = {}
    for run in json.loads(done.stdout)['benchmarks']:
        # Named "BM_SavePng/scale:4/border:1".
        fields = dict(part.split(':') for part in run['name'].split('/')[1:])
        unit = {'us': 1.0, 'ms': 1000.0, 'ns': 0.001}[run['time_unit']]
        times[(int(fields['scale']), int(fields['border']))] = run['real_time'] * unit
    return times


def pillow_time(picture, runs, **options):
    """Median microseconds of Pillow saving `picture` as a 4-bit PNG, and the file's size."""
    times = []
    size = 0
    for _ in range(runs):
        out = io.BytesIO()
        start = time.perf_counter()
        picture.save(out, 'PNG', bits=4, **options)
        times.append((time.perf_counter() - start) * 1e6)
        size = out.tell()
    return statistics.median(times), size


# Run by a child python3: Pillow makes and saves the indexed picture glyphor's PNG holds.
PILLOW_CHILD = '''
import sys
from PIL import Image
indices, palette, width, height, out = sys.argv[1:]
picture = Image.frombytes('P', (int(width), int(height)), open(indices, 'rb').read())
picture.putpalette(open(palette, 'rb').read())
picture.save(out, 'PNG', bits=4, compress_level=9)
'''


def process_time(words, runs):
    """Median wall milliseconds of running `words` to the end."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(words, check=True, capture_output=True)
        times.append((time.perf_counter() - start) * 1e3)
    return statistics.median(times)


def whole_runs(args, work, scale, border):
    """(glyphor ms, Pillow ms) for one picture, each as a whole process."""
    from PIL import Image
    path = os.path.join(work, 'whole.png')
    words = [args.glyphor, '--load-tovra', str(SAMPLE), '--scale', str(scale)]
    words += ['--border'] if border else []
    words += ['--save-png', path]
    ours = process_time(words, args.process_runs)
    with Image.open(path) as picture:
        picture.load()
        indices, palette = os.path.join(work, 'indices'), os.path.join(work, 'palette')
        with open(indices, 'wb') as f:
            f.write(picture.tobytes())
        with open(palette, 'wb') as f:
            f.write(bytes(picture.getpalette()[:48]))
        width, height = picture.size
    theirs = process_time(['/usr/bin/python3', '-c', PILLOW_CHILD, indices, palette, str(width),
                           str(height), os.path.join(work, 'pillow.png')], args.process_runs)
    return ours, theirs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--bench', default=str(SOURCE / 'build-bench' / 'bench' / 'glyphor_bench'))
    parser.add_argument('--glyphor', default=str(SOURCE / 'build-bench' / 'glyphor'))
    parser.add_argument('--runs', type=int, default=200)
    parser.add_argument('--process-runs', type=int, default=20)
    args = parser.parse_args()
    try:
        from PIL import Image
        import PIL
    except ImportError:
        sys.exit('Pillow is missing: apt-get install python3-pil')
    for tool in (args.bench, args.glyphor):
        if not os.access(tool, os.X_OK):
            sys.exit(f'{tool} is not built (cmake --workflow --preset bench)')

    times = glyphor_times(args.bench)
    rows = []
    with tempfile.TemporaryDirectory(prefix='glyphor-png-peers-') as work:
        for scale, border in CASES:
            path = os.path.join(work, f'harbour-{scale}-{border}.png')
            words = [args.glyphor, '--load-tovra', str(SAMPLE), '--scale', str(scale)]
            words += ['--border'] if border else []
            subprocess.run(words + ['--save-png', path], check=True, capture_output=True)
            with Image.open(path) as picture:
                picture.load()
                default = pillow_time(picture, args.runs)
                best = pillow_time(picture, args.runs, compress_level=9)
                width, height = picture.size
            rows.append((scale, border, width, height, times[(scale, border)],
                         os.path.getsize(path), default, best, whole_runs(args, work, scale, border)))

    print(f'harbour sample, 40 x 25 cells; Pillow {PIL.__version__}, medians of {args.runs} saves; '
          f'{os.cpu_count()} CPUs, load average {os.getloadavg()[0]:.1f}')
    print()
    print('| picture | pixels | glyphor µs | file B | Pillow default µs | file B | Pillow level 9 µs '
          '| file B | faster than Pillow default / level 9 |')
    print('|' + '---|' * 9)
    for scale, border, width, height, ours, size, (pd, sd), (p9, s9), _ in rows:
        print(f'| {case_name(scale, border)} | {width} x {height} | {ours:.0f} | {size} | {pd:.0f} | '
              f'{sd} | {p9:.0f} | {s9} | {pd / ours:.1f}x / {p9 / ours:.1f}x |')
    print()
    print(f'Whole runs, medians of {args.process_runs}:')
    print()
    print('| picture | glyphor load + save ms | python3 + Pillow save ms | faster |')
    print('|---|---|---|---|')
    for scale, border, *_, (ours, theirs) in rows:
        print(f'| {case_name(scale, border)} | {ours:.1f} | {theirs:.1f} | {theirs / ours:.1f}x |')


def case_name(scale, border):
    return f'scale {scale}' + (', border' if border else '')


if __name__ == '__main__':
    main()
