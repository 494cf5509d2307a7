#!/usr/bin/env python3
"""Writes the deterministic benchmark corpus into the folder given as argument.

  text/    about 32 MB of prose-like text (ASCII with some Shift-JIS lines), 4 files
  exe/     about 32 MB of executable-like binaries (code, tables, strings, padding), 16 files
  random/  16 MB: one file of uniform random bytes, one of skewed bytes (literal-heavy)
  small/   10,000 small files (50 B .. 8 KB) in 100 folders

The same seed gives the same bytes on every machine (Python's Mersenne Twister is stable).
"""
import os
import random
import sys

MB = 1 << 20


def vocabulary(rng, n):
    syl = ["ka", "to", "re", "an", "mi", "su", "lo", "ne", "ar", "est", "ing", "ion", "the",
           "or", "de", "pa", "ri", "cu", "ba", "ve", "al", "en", "ou", "sh", "ch", "th"]
    words = []
    for _ in range(n):
        words.append("".join(rng.choice(syl) for _ in range(rng.choice((1, 1, 2, 2, 2, 3, 3, 4)))))
    return words


def japanese_words(rng, n):
    kana = [chr(c) for c in range(0x3042, 0x3093)] + [chr(c) for c in range(0x30A2, 0x30F3)]
    kanji = [chr(c) for c in range(0x4E00, 0x4E00 + 400)]
    out = []
    for _ in range(n):
        w = "".join(rng.choice(kanji) for _ in range(rng.randint(1, 2)))
        w += "".join(rng.choice(kana) for _ in range(rng.randint(1, 3)))
        try:
            out.append(w.encode("cp932"))
        except UnicodeEncodeError:
            continue
    return out


def make_text(rng, size):
    words = [w.encode() for w in vocabulary(rng, 6000)]
    jwords = japanese_words(rng, 800)
    weights = [1.0 / (i + 1) for i in range(len(words))]
    jweights = [1.0 / (i + 1) for i in range(len(jwords))]
    out = bytearray()
    while len(out) < size:
        if rng.random() < 0.1:
            line = b"".join(rng.choices(jwords, jweights, k=rng.randint(8, 20))) + "。".encode("cp932")
        else:
            line = b" ".join(rng.choices(words, weights, k=rng.randint(6, 13)))
            line = line[:1].upper() + line[1:] + rng.choice((b".", b",", b";", b"."))
        out += line + b"\r\n"
        if rng.random() < 0.08:
            out += b"\r\n"
    return bytes(out[:size])


def make_routines(rng, count):
    ops = [0x8B, 0x89, 0xE8, 0x48, 0x83, 0x85, 0x74, 0x75, 0x0F, 0xC3, 0x55, 0x5D, 0x31, 0x8D,
           0xFF, 0x39, 0xEB, 0x50, 0x41, 0x4C, 0xC7, 0x01, 0x29]
    routines = []
    for _ in range(count):
        r = bytearray([0x55, 0x48, 0x89, 0xE5])
        for _ in range(rng.randint(10, 250)):
            r.append(ops[min(rng.randrange(len(ops)), rng.randrange(len(ops)))])
            r.append(0xC0 + rng.randrange(64) if rng.random() < 0.7 else rng.randrange(256))
            x = rng.random()
            if x < 0.15:
                r += rng.randrange(1 << 32).to_bytes(4, "little")
            elif x < 0.45:
                r += rng.randrange(256).to_bytes(4, "little")
            elif x < 0.55:
                r.append(rng.randrange(256))
        r += b"\x5D\xC3"
        while len(r) % 16:
            r.append(0xCC)
        routines.append(bytes(r))
    return routines


def make_exe(rng, size, routines, words):
    out = bytearray(b"\x7fELF\x02\x01\x01" + bytes(57))
    while len(out) < size * 0.7:
        r = routines[min(rng.randrange(len(routines)), rng.randrange(len(routines)))]
        start = len(out)
        out += r
        for _ in range(2):
            p = start + rng.randrange(len(r))
            out[p] = rng.randrange(256)
    out += bytes(-len(out) % 4096)
    while len(out) < size * 0.85:  # string table
        out += rng.choice(words) + b"\0"
    out += bytes(-len(out) % 4096)
    v = rng.randrange(1 << 20) << 12
    while len(out) < size:  # relocation / symbol-like tables
        v += rng.randrange(8, 256)
        out += v.to_bytes(8, "little") + rng.randrange(64).to_bytes(4, "little") + bytes(4)
    return bytes(out[:size])


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_corpus.py FOLDER")
    root = sys.argv[1]
    rng = random.Random(20261220)

    for i in range(4):
        write(os.path.join(root, "text", f"text{i}.txt"), make_text(rng, 8 * MB))

    routines = make_routines(rng, 3000)
    words = [w.encode() for w in vocabulary(rng, 3000)]
    for i in range(16):
        write(os.path.join(root, "exe", f"prog{i:02}.exe"), make_exe(rng, 2 * MB, routines, words))

    write(os.path.join(root, "random", "uniform.bin"), rng.randbytes(8 * MB))
    # Bytes from a skewed distribution: about 7 bits each, so they shrink a little and nearly
    # every code is a literal.
    table = bytes(min(a, b + 64) for a, b in zip(rng.randbytes(65536), rng.randbytes(65536)))
    idx = rng.randbytes(8 * MB)
    half = rng.randbytes(8 * MB)
    skewed = bytes(table[(a << 8 | b) & 0xFFFF] for a, b in zip(idx, half))
    write(os.path.join(root, "random", "skewed.bin"), skewed)

    text = make_text(rng, 4 * MB)
    blob = make_exe(rng, 4 * MB, routines, words)
    for d in range(100):
        for f in range(100):
            size = int(50 * (160 ** rng.random()))
            src = text if rng.random() < 0.6 else blob
            at = rng.randrange(len(src) - size)
            ext = "txt" if src is text else "dat"
            write(os.path.join(root, "small", f"dir{d:02}", f"file{f:02}.{ext}"), src[at:at + size])


if __name__ == "__main__":
    main()
