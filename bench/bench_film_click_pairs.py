#!/usr/bin/env python3
"""How many typed characters appear in a film within a frame of their click.

Types docs/demo.txt at the middle speed at 70 frames a second, as MP4 and
WebM (with the run's WAV), and for each character of the typed text finds
the first frame that shows its cell as it ends up; the character's click
(the next byte's, which the program makes right after drawing it) should
fall within the frame before that frame's start: in
(start - 1/70 s, start + 1 ms]. Clicks are taken from the film's own sound
(decoded on the film's timeline, the encoders' priming trimmed) and from
the WAV, the exact samples. Prints, per container, the pairs within a
frame and the range of click - frame start.

  bench/bench_film_click_pairs.py [TICKWAVE]   (build/tickwave by default)
Needs ffmpeg and ffprobe (Debian's ffmpeg).
"""
import os
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FPS = 70
RATE_HZ = 44100
END_S = 5.9  # the text typed in full, the farewell not yet shown
TEXT_ROWS = 5  # the rows of docs/demo.txt


def run(args, text=False):
    return subprocess.run(args, capture_output=True, text=text, check=False).stdout


def cell_frames(film):
    """Each frame as 80x30 grey levels, a 9x16 cell's mean each."""
    raw = run(['ffmpeg', '-v', 'error', '-i', film, '-vsync', 'passthrough', '-vf',
               'format=gray,scale=80:30:flags=area', '-f', 'rawvideo', '-pix_fmt', 'gray', '-'])
    frames = [raw[i:i + 2400] for i in range(0, len(raw) - 2399, 2400)]
    times = [float(line.split(',')[0]) for line in run(
        ['ffprobe', '-v', 'error', '-select_streams', 'v:0', '-show_entries', 'frame=pts_time',
         '-of', 'csv=p=0', film], text=True).split()]
    return frames, times


def click_onsets_s(sound):
    """A sample over 30% of the loudest after 10 ms below it."""
    pcm = run(['ffmpeg', '-v', 'error', '-copyts', '-i', sound, '-vn', '-af',
               'aresample=async=1:first_pts=0', '-f', 's16le', '-ac', '1', '-ar', str(RATE_HZ),
               '-'])
    levels = [abs(v) for v in struct.unpack('<%dh' % (len(pcm) // 2), pcm)]
    threshold = 0.3 * max(levels)
    onsets, quiet = [], RATE_HZ // 100
    for i, level in enumerate(levels):
        if level > threshold:
            if quiet >= RATE_HZ // 100:
                onsets.append(i / RATE_HZ)
            quiet = 0
        else:
            quiet += 1
    return onsets


def pairs(frames, times, onsets):
    end = max(i for i, t in enumerate(times) if t <= END_S)
    cells = [k for k in range(TEXT_ROWS * 80) if frames[end][k] > 2]
    within, offsets_ms = 0, []
    for k in cells:
        shown = next(f for f in range(end + 1) if abs(frames[f][k] - frames[end][k]) <= 3)
        start = times[shown]
        inside = [o - start for o in onsets if -1.0 / FPS < o - start <= 0.001]
        offset = inside[0] if inside else min((o - start for o in onsets), key=abs)
        offsets_ms.append(offset * 1000)
        within += bool(inside)
    return within, len(cells), min(offsets_ms), max(offsets_ms)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build', 'tickwave')
    print(f'characters of docs/demo.txt within a frame of their click at {FPS} fps ({binary})')
    with tempfile.TemporaryDirectory() as directory:
        for extension in ('mp4', 'webm'):
            film = os.path.join(directory, 'demo.' + extension)
            wav = os.path.join(directory, 'demo.wav')
            subprocess.run([binary, '--headless', '--keys=SPACE@124,SPACE,SPACE', f'--fps={FPS}',
                            '--video=' + film, '--wav=' + wav,
                            os.path.join(ROOT, 'docs', 'demo.txt'), 'm'], check=True)
            frames, times = cell_frames(film)
            for source, sound in (("the film's sound", film), ('the WAV', wav)):
                within, total, low, high = pairs(frames, times, click_onsets_s(sound))
                print(f'  {extension}, clicks from {source}: {within} of {total} within a frame '
                      f'(click - frame start {low:.1f} .. {high:.1f} ms)')
            os.remove(wav)


if __name__ == '__main__':
    main()
