#!/usr/bin/python3
"""How like the photographs glyphor's best fits look: five measures on real photographs.

Each photograph is scaled as glyphor scales it onto the screen's pixels (area averages in
linear light), the reference; each screen is drawn in the palette it is shown in (colodore).
  dE00     mean CIEDE2000 difference per pixel
  S-CIELAB mean Delta E*ab after both are filtered in the opponent space of Zhang and Wandell
           (1996), at 40 samples per degree
  SSIM     structural similarity of the luminance of both after a Gaussian blur of 1.2 pixels:
           how much of the photo's structure (eyes, edges, lettering) the screen keeps
  colour   Hasler and Suesstrunk's (2003) colourfulness of the screen over the reference's
  letters  share of cells drawn with screen codes 0-63 other than 32
The fits measured are --fit exact, the default (--fit perceptual) and --fit font; beside them
"nearest", a picture of no cells at all, every pixel the nearest of the 16 colours (CIEDE2000):
what the palette alone allows, the floor of dE00 per pixel and the colourfulness a faithful
screen can be held to. "before"
is the default as it was before the fit was made cleaner (glyphor at commit e00bbec), whose
figures are kept below, or measured again with --before BINARY.

The photographs are those of Debian's python3-skimage (its data folder), all public domain or
CC0. Needs python3-numpy, python3-scipy, python3-pil and python3-skimage.

  python3 bench/best_fit_quality.py --glyphor build/glyphor [--gallery DIR] [--before BINARY]
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image
from scipy import ndimage, signal
from skimage import color, metrics

DATA = '/usr/lib/python3/dist-packages/skimage/data'
# name, file, licence
PHOTOS = [
    ('astronaut', 'astronaut.png', 'public domain (NASA)'),
    ('cat', 'chelsea.png', 'CC0 (Stefan van der Walt)'),
    ('coffee', 'coffee.png', 'CC0 (Rachel Michetti)'),
    ('rocket', 'rocket.jpg', 'public domain (SpaceX)'),
    ('deep field', 'hubble_deep_field.jpg', 'public domain (NASA)'),
    ('retina', 'retina.jpg', 'CC0 (Mikael Haggstrom)'),
    ('stained tissue', 'ihc.png', 'no known copyright (CMMI)'),
    ('camera (grey)', 'camera.png', 'CC0 (Lav Varshney)'),
    ('coins (grey)', 'coins.png', 'no known copyright (Brooklyn Museum)'),
]
RUNS = [
    # label, options before the load (None: no glyphor run, the nearest colours)
    ('nearest', None),
    ('exact', ['--fit', 'exact']),
    ('default', []),
    ('font', ['--fit', 'font']),
]
# The default before, as this script measured it (means over the photos).
BEFORE = {'de00': 10.241, 'scielab': 17.135, 'ssim': 0.621}
OWN_FONT = 'font'  # the run whose screen codes are no ROM glyphs: it has no letters to count
NEAREST = 'nearest'
# colodore as glyphor draws it (src/core/palettes.cpp), for the nearest colours
COLODORE = np.array([
    [0x00, 0x00, 0x00], [0xff, 0xff, 0xff], [0x81, 0x33, 0x38], [0x75, 0xce, 0xc8],
    [0x8e, 0x3c, 0x97], [0x56, 0xac, 0x4d], [0x2e, 0x2c, 0x9b], [0xed, 0xf1, 0x71],
    [0x8e, 0x50, 0x29], [0x55, 0x38, 0x00], [0xc4, 0x6c, 0x71], [0x4a, 0x4a, 0x4a],
    [0x7b, 0x7b, 0x7b], [0xa9, 0xff, 0x9f], [0x70, 0x6d, 0xeb], [0xb2, 0xb2, 0xb2],
]) / 255.0
SHOWN_IN = 'colodore'
GREY = 8  # colourfulness under this counts as grey
COLUMNS, ROWS = 40, 25


def srgb_to_linear(v):
    v = v / 255.0
    return np.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)


def linear_to_srgb(v):
    v = np.clip(v, 0, 1)
    return np.where(v <= 0.0031308, v * 12.92, 1.055 * v ** (1 / 2.4) - 0.055)


def geometry(width, height):
    """Rows, first column and columns of the picture on the screen, as glyphor lays it."""
    rows = (2 * COLUMNS * height + width) // (2 * width)
    if rows <= ROWS:
        return max(rows, 1), 0, COLUMNS
    columns = max((2 * ROWS * width + height) // (2 * height), 1)
    return ROWS, (COLUMNS - columns) // 2, columns


def area_weights(source, target):
    """target x source matrix of the shares of each source pixel in each target pixel."""
    w = np.zeros((target, source))
    for i in range(target):
        low, high = i * source / target, (i + 1) * source / target
        for j in range(int(low), min(source, int(math.ceil(high)))):
            w[i, j] = (min(j + 1, high) - max(j, low)) / (high - low)
    return w


def reference(rgb, rows, columns):
    linear = srgb_to_linear(rgb.astype(np.float64))
    down = area_weights(rgb.shape[0], rows * 8)
    across = area_weights(rgb.shape[1], columns * 8)
    scaled = np.tensordot(down, linear, axes=(1, 0))                  # rows x width x 3
    scaled = np.tensordot(scaled, across, axes=(1, 1)).transpose(0, 2, 1)
    return linear_to_srgb(scaled)


def ciede2000(a, b):
    return color.deltaE_ciede2000(color.rgb2lab(a), color.rgb2lab(b)).mean()


# S-CIELAB: opponent channels from XYZ and each channel's sum of Gaussians (weight, spread in
# degrees), after Zhang and Wandell.
OPPONENT = np.array([[0.279, 0.72, -0.107], [-0.449, 0.29, -0.077], [0.086, -0.59, 0.501]])
FILTERS = [
    [(1.00327, 0.05), (0.114416, 0.225), (-0.117686, 7.0)],
    [(0.616725, 0.0685), (0.383275, 0.826)],
    [(0.567885, 0.0920), (0.432115, 0.6451)],
]
SAMPLES_PER_DEGREE = 40


def gaussian_kernel(spread, size):
    x = np.arange(size) - size // 2
    k = np.exp(-(x / spread) ** 2)
    return k / k.sum()


def separable(channel, kernel):
    """`channel` convolved with `kernel` down and across, mirrored at the edges."""
    half = len(kernel) // 2
    padded = np.pad(channel, half, mode='symmetric')
    blurred = signal.fftconvolve(padded, kernel[:, None], mode='same', axes=0)
    blurred = signal.fftconvolve(blurred, kernel[None, :], mode='same', axes=1)
    return blurred[half:half + channel.shape[0], half:half + channel.shape[1]]


def filtered(srgb):
    xyz = color.rgb2xyz(srgb)
    opp = xyz @ OPPONENT.T
    out = np.empty_like(opp)
    for c, parts in enumerate(FILTERS):
        channel = np.zeros(opp.shape[:2])
        for weight, spread in parts:
            s = spread * SAMPLES_PER_DEGREE
            k = gaussian_kernel(s, int(2 * math.ceil(3 * s)) + 1)
            channel += weight * separable(opp[..., c], k)
        out[..., c] = channel
    back = out @ np.linalg.inv(OPPONENT).T
    return color.xyz2lab(np.clip(back, 0, None))


def s_cielab(filtered_a, b):
    return np.sqrt(((filtered_a - filtered(b)) ** 2).sum(axis=2)).mean()


def blurred_luminance(srgb):
    return ndimage.gaussian_filter(color.rgb2gray(srgb), 1.2, mode='reflect')


def ssim(ref_luminance, drawn):
    return metrics.structural_similarity(ref_luminance, blurred_luminance(drawn), data_range=1.0)


def colourfulness(srgb):
    rgb = srgb * 255
    rg = rgb[..., 0] - rgb[..., 1]
    yb = 0.5 * (rgb[..., 0] + rgb[..., 1]) - rgb[..., 2]
    return math.hypot(rg.std(), yb.std()) + 0.3 * math.hypot(rg.mean(), yb.mean())


def nearest_colours(srgb):
    lab = color.rgb2lab(srgb)
    distances = [color.deltaE_ciede2000(lab, np.broadcast_to(colour, lab.shape))
                 for colour in color.rgb2lab(COLODORE[None])[0]]
    return COLODORE[np.argmin(distances, axis=0)]


def run_glyphor(glyphor, options, photo, work):
    png, codes = os.path.join(work, 'screen.png'), os.path.join(work, 'screen.bin')
    subprocess.run([glyphor] + options + ['--load-image', photo, '--palette', SHOWN_IN,
                    '--save-png', png, '--save-screen', codes],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    drawn = np.asarray(Image.open(png).convert('RGB'), dtype=np.float64) / 255
    raw = open(codes, 'rb').read()[2:]  # after the load address
    return drawn, np.frombuffer(raw, dtype=np.uint8)


REFERENCES = {}


def measure(glyphor, path, options, work, count_letters=True):
    if path not in REFERENCES:
        rgb = np.asarray(Image.open(path).convert('RGB'))
        rows, first, columns = geometry(rgb.shape[1], rgb.shape[0])
        ref = reference(rgb, rows, columns)
        REFERENCES[path] = (rows, first, columns, ref, filtered(ref), blurred_luminance(ref))
    rows, first, columns, ref, ref_filtered, ref_luminance = REFERENCES[path]
    if options is None:
        drawn, letters = nearest_colours(ref), None
    else:
        drawn, codes = run_glyphor(glyphor, options, path, work)
        drawn = drawn[:rows * 8, first * 8:(first + columns) * 8]
        cells = codes[:rows * COLUMNS].reshape(rows, COLUMNS)[:, first:first + columns]
        letters = ((cells < 64) & (cells != 32)).mean() if count_letters else None
    return {
        'de00': ciede2000(ref, drawn),
        'scielab': s_cielab(ref_filtered, drawn),
        'ssim': ssim(ref_luminance, drawn),
        'photo colour': colourfulness(ref),
        'colour': colourfulness(drawn),
        'letters': letters,
        'ref': ref,
        'drawn': drawn,
    }


def ratio(m):
    return m['colour'] / m['photo colour']


def summary(results):
    """Means over the photos, and how the colourfulness keeps up on the colourful ones."""
    colourful = [m for m in results if m['photo colour'] >= GREY]
    grey = [m for m in results if m['photo colour'] < GREY]
    # the average ratio (geometric, as fits ratios), and how far a photo's is off it typically
    logs = [math.log(ratio(m)) for m in colourful]
    average = math.exp(sum(logs) / len(logs))
    spread = math.exp(sum(abs(x) for x in logs) / len(logs))
    return {
        'de00': np.mean([m['de00'] for m in results]),
        'scielab': np.mean([m['scielab'] for m in results]),
        'ssim': np.mean([m['ssim'] for m in results]),
        'average': average,
        'spread': spread,
        'least': min(ratio(m) for m in colourful),
        'most': max(ratio(m) for m in colourful),
        'grey kept': all(m['colour'] < GREY for m in grey),
        'letters': None if results[0]['letters'] is None else np.mean([m['letters'] for m in results]),
    }


def percent(share):
    return '-' if share is None else '%.1f%%' % (100 * share)


def save_gallery(directory, name, shown):
    """The photo scaled, then each screen, side by side."""
    os.makedirs(directory, exist_ok=True)
    pictures = [shown[0]['ref']] + [m['drawn'] for m in shown]
    gap = np.full((pictures[0].shape[0], 8, 3), 255, dtype=np.uint8)
    row = []
    for picture in pictures:
        row += [(picture * 255).round().astype(np.uint8), gap]
    Image.fromarray(np.concatenate(row[:-1], axis=1)).save(
        os.path.join(directory, 'photo-' + name.split()[0] + '.png'), optimize=True)


def goals_of(sums, before):
    new = sums.get('default')
    goals = []
    if new:
        goals += [
            ('default: dE00 <= before', new['de00'] <= before['de00'],
             '%.3f / %.3f' % (new['de00'], before['de00'])),
            ('default: S-CIELAB <= before', new['scielab'] <= before['scielab'],
             '%.3f / %.3f' % (new['scielab'], before['scielab'])),
            ('default: colourfulness within x1.25', 0.8 <= new['average'] <= 1.25,
             '%.2fx' % new['average']),
            ('default: every photo x0.7-x1.4', new['least'] >= 0.7 and new['most'] <= 1.4,
             '%.2f-%.2f' % (new['least'], new['most'])),
            ('default: grey photos stay grey', new['grey kept'], ''),
            ('default: letters <= 3 %', new['letters'] <= 0.03, '%.1f %%' % (100 * new['letters'])),
        ]
    font = sums.get('font')
    if font:
        goals += [
            ('font: S-CIELAB <= 0.9 x before', font['scielab'] <= 0.9 * before['scielab'],
             '%.3f x' % (font['scielab'] / before['scielab'])),
            ('font: dE00 <= 1.02 x before', font['de00'] <= 1.02 * before['de00'],
             '%.3f x' % (font['de00'] / before['de00'])),
        ]
        if new:
            goals.append(('font: SSIM above the default', font['ssim'] > new['ssim'],
                          '%.3f / %.3f' % (font['ssim'], new['ssim'])))
    return goals


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--glyphor', required=True)
    parser.add_argument('--before', help='an earlier glyphor, whose default is measured too')
    parser.add_argument('--gallery', help='write each photo beside its default and font screens')
    parser.add_argument('--only', nargs='*', help='runs to measure (nearest, exact, default, font)')
    args = parser.parse_args()
    runs = [(label, args.glyphor, options) for label, options in RUNS
            if not args.only or label in args.only]
    if args.before:
        runs.insert(0, ('before', args.before, []))
    missing = [f for _, f, _ in PHOTOS if not os.path.exists(os.path.join(DATA, f))]
    if missing:
        sys.exit('missing %s: apt-get install python3-skimage' % ', '.join(missing))

    results = {label: [] for label, _, _ in runs}
    with tempfile.TemporaryDirectory() as work:
        print('%-16s %-8s %7s %9s %6s %7s %8s' % ('photo', 'fit', 'dE00', 'S-CIELAB', 'SSIM',
                                                   'colour', 'letters'))
        for name, file, _ in PHOTOS:
            shown = {}
            for label, glyphor, options in runs:
                m = measure(glyphor, os.path.join(DATA, file), options, work,
                            label not in (OWN_FONT, NEAREST))
                results[label].append(m)
                shown[label] = m
                colour = ('%7.2f' % ratio(m) if m['photo colour'] >= GREY
                          else 'M %5.1f' % m['colour'])  # a grey photo: the screen's own
                print('%-16s %-8s %7.2f %9.2f %6.3f %s %8s' % (
                    name, label, m['de00'], m['scielab'], m['ssim'], colour,
                    percent(m['letters'])))
            if args.gallery and 'default' in shown and 'font' in shown:
                save_gallery(args.gallery, name, [shown['default'], shown['font']])
            sys.stdout.flush()

    print()
    print('%-8s %7s %9s %6s %7s %7s %11s %6s %8s' % (
        'fit', 'dE00', 'S-CIELAB', 'SSIM', 'colour', 'spread', 'least-most', 'grey',
        'letters'))
    sums = {}
    for label, _, _ in runs:
        s = sums[label] = summary(results[label])
        print('%-8s %7.2f %9.2f %6.3f %6.2fx %6.2fx %5.2f-%5.2f %6s %8s' % (
            label, s['de00'], s['scielab'], s['ssim'], s['average'], s['spread'], s['least'],
            s['most'], 'kept' if s['grey kept'] else 'LOST', percent(s['letters'])))
    before = sums.get('before', BEFORE)
    print()
    for goal, met, figure in goals_of(sums, before):
        print('%-38s %-6s %s' % (goal, 'met' if met else 'MISSED', figure))


if __name__ == '__main__':
    main()
