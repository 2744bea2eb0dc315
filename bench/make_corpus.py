#!/usr/bin/env python3
"""Deterministic benchmark corpus: a directory tree of mixed-case names and
extensions, about 2% hidden entries, sizes from 0 to 64 KiB with a long tail,
mtimes spread over years, and a needle planted in about 0.1% of the files
(some of them straddling a 32 KiB boundary).

    bench/make_corpus.py DIR [--files N] [--dirs N] [--seed S] [--needle TEXT]
    bench/make_corpus.py DIR --large     # 2,000,000 files in 200,000 directories
    bench/make_corpus.py DIR --flat N    # N files in DIR itself, no two alike

Defaults: 200,000 files in 20,000 directories (the "medium" corpus).
Writes DIR/needle-files.txt listing the files that hold the needle.
"""
import argparse
import os
import random

EXTS = ["txt", "TXT", "c", "h", "cpp", "Md", "log", "ini", "json", "py", "html",
        "ZIP", "exe", "dat", "cfg", "xml", "csv", "sh", "o", "bak"]
SYLLABLES = ["ka", "lo", "mi", "re", "su", "to", "ne", "va", "qu", "xi", "Zo",
             "Be", "da", "fu", "gi", "Ho", "ja", "ly", "po", "wi"]


def name(rng):
    n = "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 4)))
    if rng.random() < 0.3:
        n += str(rng.randint(0, 999))
    return n


def size(rng):
    # Most files are small; a long tail reaches 64 KiB.
    r = rng.random()
    if r < 0.05:
        return 0
    if r < 0.80:
        return rng.randint(1, 8192)
    if r < 0.97:
        return rng.randint(8192, 32768)
    return rng.randint(32768, 65536)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("--files", type=int, default=200_000)
    ap.add_argument("--dirs", type=int, default=20_000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--needle", default="Zq7NeedleXk")
    ap.add_argument("--large", action="store_true",
                    help="2,000,000 files in 200,000 directories")
    ap.add_argument("--flat", type=int, metavar="N",
                    help="N files in one directory, every name distinct")
    args = ap.parse_args()
    if args.large:
        args.files, args.dirs = 2_000_000, 200_000
    if args.flat:
        args.files, args.dirs = args.flat, 1
    rng = random.Random(args.seed)

    words = [name(rng).lower() for _ in range(4000)]
    pool = " ".join(rng.choice(words) for _ in range(60_000)).encode()
    pool = (pool + b"\n") * 2  # > 128 KiB of text to slice from

    os.makedirs(args.root, exist_ok=True)
    dirs = [("", 0)]
    while len(dirs) < args.dirs:
        parent, depth = dirs[rng.randrange(len(dirs))]
        if depth >= 8:
            continue
        d = name(rng)
        if rng.random() < 0.02:
            d = "." + d
        path = os.path.join(parent, d)
        if any(path == p for p, _ in dirs[-50:]):
            continue
        os.makedirs(os.path.join(args.root, path), exist_ok=True)
        dirs.append((path, depth + 1))

    needle = args.needle.encode()
    needle_files = []
    base_time = 946684800  # 2000-01-01
    taken = set()
    for i in range(args.files):
        parent, _ = dirs[rng.randrange(len(dirs))]
        fname = name(rng) + "." + rng.choice(EXTS)
        if rng.random() < 0.02:
            fname = "." + fname
        if args.flat:
            # A flat directory must really hold N entries: a name drawn
            # twice gets the file's number.
            if fname in taken:
                fname = f"{i}{fname}"
            taken.add(fname)
        path = os.path.join(args.root, parent, fname)
        n = size(rng)
        start = rng.randrange(len(pool) - n - 1) if n else 0
        data = bytearray(pool[start:start + n])
        if n > len(needle) + 2 and rng.random() < 0.001:
            if n > 32768 + len(needle) and rng.random() < 0.5:
                at = 32768 - len(needle) // 2  # straddles the first chunk boundary
            else:
                at = rng.randrange(n - len(needle))
            data[at:at + len(needle)] = needle
            needle_files.append(path)
        with open(path, "wb") as f:
            f.write(data)
        t = base_time + rng.randrange(26 * 365 * 86400)
        os.utime(path, (t, t))
    with open(os.path.join(args.root, "needle-files.txt"), "w") as f:
        f.write("\n".join(sorted(needle_files)) + "\n")
    print(f"{args.files} files in {len(dirs)} directories under {args.root}; "
          f"needle in {len(needle_files)} files")


if __name__ == "__main__":
    main()
