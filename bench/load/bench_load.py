#!/usr/bin/python3
"""Whole `zembrik-cli make` of a 12- and a 48-megapixel JPEG against Pillow
with its JPEG draft mode (the DCT scaling its thumbnails use), RGBA
conversion and Lanczos shrink to 32 x 32, and against djpeg's 1/8 scaling
piped into ImageMagick's Lanczos resize, alternated in one run (Pillow
decoding whole beside them); Python's start-up alone; a batch of 40 photos
against Pillow in a Pool(2); and one make of a 120-megapixel JPEG.

    bench/load/bench_load.py build-bench/cli/zembrik-cli [--rounds N]

Both sides run as their own process, start-up included. Peak memory is the
child's maximum resident set; "per pixel" subtracts the tool's own peak on a
tiny picture.
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

PILLOW = ("import sys; from PIL import Image; "
          "Image.open(sys.argv[1]).convert('RGBA').resize((32, 32), Image.LANCZOS)")

# A photo-like picture: smooth fields with grain, saved as a JPEG. Made in a
# process of its own: a child's peak memory counts its parent's at the fork.
PHOTO = ("import sys; from PIL import Image; w, h = int(sys.argv[2]), int(sys.argv[3]); "
         "Image.merge('RGB', (Image.linear_gradient('L').resize((w, h)), Image.effect_noise((w, h), 24), "
         "Image.radial_gradient('L').resize((w, h)))).save(sys.argv[1], quality=90)")


def photo(path, w, h):
    subprocess.run([sys.executable, "-c", PHOTO, path, str(w), str(h)], check=True)


def reg_str():
    """RegStr of player "ABC" from village "XYZ" (record bytes 42..87 and
    103..107, each complemented, as upper-case hexadecimal)."""
    ident = bytearray(51)
    ident[2:8] = b"A\0B\0C\0"
    ident[24:30] = b"X\0Y\0Z\0"
    return "".join("%02X" % (255 - b) for b in ident)


def run(cmd):
    """Wall seconds and peak resident bytes of one child process."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd), err))
    return wall, usage.ru_maxrss * 1024, err


PILLOW_DRAFT = ("import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.draft('RGB', (32, 32)); "
                "im.convert('RGBA').resize((32, 32), Image.LANCZOS)")

# Pillow's draft mode over a pool of two processes, for a batch.
PILLOW_POOL = ("import sys\nfrom multiprocessing import Pool\nfrom PIL import Image\n"
               "def one(p):\n    im = Image.open(p); im.draft('RGB', (32, 32))\n"
               "    return im.convert('RGBA').resize((32, 32), Image.LANCZOS).size\n"
               "if __name__ == '__main__':\n    with Pool(2) as pool: pool.map(one, sys.argv[1:])\n")


def median_pair(rounds, a, b):
    """Medians of a and b's wall times, alternated, and a's peak memory."""
    ta, tb, peak = [], [], 0
    for _ in range(rounds):
        t, m, _ = run(a)
        ta.append(t)
        peak = max(peak, m)
        tb.append(run(b)[0])
    return statistics.median(ta), statistics.median(tb), peak


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--batch", type=int, default=40)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        settings = os.path.join(tmp, "Setup.ini")
        with open(settings, "w") as f:
            f.write("[Setup]\nRegStr=%s\n" % reg_str())
        out = os.path.join(tmp, "QR.png")

        def make(*pictures):
            return [args.cli, "make", *pictures, "--title", "bench", "--settings", settings, "-o", out]

        py = statistics.median(run([sys.executable, "-c", "pass"])[0] for _ in range(5))
        pil = statistics.median(run([sys.executable, "-c", "from PIL import Image"])[0] for _ in range(5))
        print("Python start-up alone %.1f ms, with Pillow imported %.1f ms" % (py * 1000, pil * 1000))
        for mp, (w, h) in ((12, (4000, 3000)), (48, (8000, 6000))):
            jpeg = os.path.join(tmp, "photo%d.jpg" % mp)
            photo(jpeg, w, h)
            # djpeg's DCT scaling to an eighth, then ImageMagick's Lanczos
            # to 32 x 32, as one shell pipeline.
            djpeg = ["sh", "-c", 'djpeg -scale 1/8 -ppm "$1" | convert ppm:- -filter Lanczos -resize 32x32! "$2"',
                     "sh", jpeg, os.path.join(tmp, "dj.png")]
            ours, draft, peak = median_pair(args.rounds, make(jpeg), [sys.executable, "-c", PILLOW_DRAFT, jpeg])
            _, pipe, _ = median_pair(args.rounds, make(jpeg), djpeg)
            full = statistics.median(run([sys.executable, "-c", PILLOW, jpeg])[0] for _ in range(3))
            print("%d MP JPEG (%d x %d), %d rounds alternated, median wall time" % (mp, w, h, args.rounds))
            print("  zembrik-cli make                %8.1f ms  peak RSS %.0f MiB" % (ours * 1000, peak / 2**20))
            print("  Pillow draft + LANCZOS 32x32    %8.1f ms  ratio %.2f (target <= 0.5)" % (draft * 1000, ours / draft))
            print("  djpeg -scale 1/8 | convert      %8.1f ms  ratio %.2f (target <= 1.0)" % (pipe * 1000, ours / pipe))
            print("  Pillow whole + LANCZOS 32x32    %8.1f ms  ratio %.2f" % (full * 1000, ours / full))

        # A batch of photos: one make of them all against Pillow's draft
        # mode over a pool of two processes.
        batch = []
        for i in range(args.batch):
            p = os.path.join(tmp, "b%02d.jpg" % i)
            if i == 0:
                photo(p, 4000, 3000)
            else:
                os.link(batch[0], p)
            batch.append(p)
        outdir = os.path.join(tmp, "out")
        os.mkdir(outdir)
        ours, pool, _ = median_pair(3, [args.cli, "make", *batch, "--settings", settings, "--out-dir", outdir],
                                    [sys.executable, "-c", PILLOW_POOL, *batch])
        for name in os.listdir(outdir):
            os.unlink(os.path.join(outdir, name))
        print("Batch of %d 12 MP photos: make %.2f s, Pillow draft Pool(2) %.2f s, ratio %.2f"
              % (args.batch, ours, pool, ours / pool))

        huge = os.path.join(tmp, "photo120.jpg")
        photo(huge, 12000, 10000)
        t, m, err = run(make(huge))
        print("120 MP JPEG: make %.2f s, peak RSS %.0f MiB" % (t, m / 2**20))


if __name__ == "__main__":
    main()
