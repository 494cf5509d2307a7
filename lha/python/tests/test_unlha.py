"""The Python module: reading like zipfile, exact names, errors with their codes, extraction's
safety, rewrites that commit at close() or not at all, a 100,000-entry archive, and
python3 -m unlha."""

import gc
import io
import os
import shutil
import struct
import subprocess
import sys

import pytest

import unlha

SAMPLE = os.environ.get("UNLHA_SAMPLE", "")
SAMPLE_FILES = os.environ.get("UNLHA_SAMPLE_FILES", "")
TOOL = os.environ.get("UNLHA_TOOL", "")


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def level0(name, data, crc=None):
    """A level-0 entry storing `data` under the raw bytes `name` (names the writers refuse)."""
    body = (b"-lh0-" + struct.pack("<IIIBB", len(data), len(data), 0x2B2C6A00, 0x20, 0)
            + bytes([len(name)]) + name + struct.pack("<H", crc16(data) if crc is None else crc))
    return bytes([len(body), sum(body) & 0xFF]) + body + data


def sample_files():
    found = {}
    for folder, _, files in os.walk(SAMPLE_FILES):
        for f in files:
            path = os.path.join(folder, f)
            with open(path, "rb") as handle:
                found[os.path.relpath(path, SAMPLE_FILES).replace(os.sep, "/")] = handle.read()
    return found


@pytest.fixture
def sample():
    if not os.path.exists(SAMPLE):
        pytest.skip("the sample archive is not built (UNLHA_SAMPLE)")
    return SAMPLE


@pytest.mark.parametrize("how", ["path", "file", "bytesio"])
def test_reads_like_zipfile_from_a_path_or_a_file_object(sample, how):
    handle = None
    if how == "path":
        source = sample
    elif how == "file":
        source = handle = open(sample, "rb")
    else:
        with open(sample, "rb") as f:
            source = io.BytesIO(f.read())
    expected = sample_files()
    with unlha.LhaFile(source) as archive:
        names = archive.namelist()
        assert "docs/" in names and "はじめに.txt" in names
        assert sorted(n for n in names if not n.endswith("/")) == sorted(expected)
        for name, data in expected.items():
            info = archive.getinfo(name)
            assert info.file_size == len(data) and info.CRC == crc16(data)
            assert not info.is_dir() and not info.is_symlink()
            assert archive.read(name) == data
            with archive.open(info) as entry:  # streamed in small pieces
                pieces = iter(lambda: entry.read(7), b"")
                assert b"".join(pieces) == data
        assert archive.getinfo("docs").is_dir()
        with pytest.raises(KeyError):
            archive.getinfo("missing.txt")
        assert archive.testlzh() is None
    if handle:
        handle.close()


def test_extractall_writes_every_file_and_extract_returns_the_path(sample, tmp_path):
    with unlha.LhaFile(sample) as archive:
        archive.extractall(tmp_path / "all")
        written = archive.extract("docs/history.txt", tmp_path / "one")
    for name, data in sample_files().items():
        assert (tmp_path / "all" / name).read_bytes() == data
    assert written == os.path.join(tmp_path / "one", "docs", "history.txt")
    assert os.path.isfile(written)


def test_errors_carry_the_result_code(tmp_path):
    with pytest.raises(unlha.Error) as missing:
        unlha.LhaFile(tmp_path / "none.lzh")
    assert missing.value.code == 2 and "none.lzh" in str(missing.value)
    (tmp_path / "text.lzh").write_bytes(b"not an archive at all" * 10)
    with pytest.raises(unlha.BadLhaFile) as not_archive:
        unlha.LhaFile(tmp_path / "text.lzh")
    assert not_archive.value.code == 3
    assert not unlha.is_lhafile(tmp_path / "text.lzh")

    # A bad CRC: reading fails before the data is handed out whole, testlzh names the entry.
    (tmp_path / "bad.lzh").write_bytes(level0(b"GOOD.TXT", b"good") +
                                       level0(b"BAD.TXT", b"payload", crc=0x1234) + b"\0")
    with unlha.LhaFile(tmp_path / "bad.lzh") as archive:
        assert archive.read("GOOD.TXT") == b"good"
        with pytest.raises(unlha.CRCError) as crc:
            archive.read("BAD.TXT")
        assert crc.value.code == 5 and "BAD.TXT" in str(crc.value)
        assert archive.testlzh() == "BAD.TXT"
        with pytest.raises(unlha.CRCError):
            archive.extractall(tmp_path / "out")
        assert not (tmp_path / "out" / "BAD.TXT").exists()
        assert (tmp_path / "out" / "GOOD.TXT").read_bytes() == b"good"


def test_extraction_refuses_names_that_leave_the_destination(tmp_path):
    (tmp_path / "evil.lzh").write_bytes(level0(b"../evil.txt", b"x") +
                                        level0(b"ok.txt", b"fine") + b"\0")
    with unlha.LhaFile(tmp_path / "evil.lzh") as archive:
        assert archive.getinfo("../evil.txt").unsafe_name
        with pytest.raises(unlha.UnsafeName):
            archive.extractall(tmp_path / "dest")
    assert not (tmp_path / "evil.txt").exists()
    assert (tmp_path / "dest" / "ok.txt").read_bytes() == b"fine"


def test_writes_appends_deletes_and_keeps_exact_names(tmp_path):
    path = tmp_path / "new.lzh"
    src = tmp_path / "src"
    (src / "sub").mkdir(parents=True)
    (src / "sub" / "café〜.txt").write_bytes(b"accent" * 1000)
    (src / "top.bin").write_bytes(bytes(range(256)) * 50)
    with unlha.LhaFile(path, "w") as archive:
        archive.write(src, "tree")
        archive.writestr("memo/〜note.txt", "波ダッシュ", date_time=(2020, 5, 17, 12, 30, 0))
        archive.writestr("raw.bin", b"\0\1\2", method=unlha.STORED)
        assert "memo/〜note.txt" in archive.namelist()
    with unlha.LhaFile(path) as archive:
        assert archive.read("tree/sub/café〜.txt") == b"accent" * 1000
        note = archive.getinfo("memo/〜note.txt")
        assert note.date_time == (2020, 5, 17, 12, 30, 0)
        assert archive.read(note).decode() == "波ダッシュ"
        assert archive.getinfo("raw.bin").method == "-lh0-"
        assert archive.getinfo("tree/top.bin").method == "-lh5-"

    with unlha.LhaFile(path, "a") as archive:
        archive.delete("raw.bin")
        archive.writestr("memo/〜note.txt", "replaced")
        archive.writestr("added.txt", b"more" * 100, method=unlha.LH7)
    with unlha.LhaFile(path) as archive:
        names = archive.namelist()
        assert "raw.bin" not in names
        assert names.count("memo/〜note.txt") == 1
        assert archive.read("memo/〜note.txt") == b"replaced"
        assert archive.getinfo("added.txt").method == "-lh7-"
    if TOOL:
        result = subprocess.run([TOOL, "t", str(path)], capture_output=True)
        assert result.returncode == 0, result.stdout + result.stderr
    if shutil.which("lha"):
        assert subprocess.run(["lha", "t", str(path)], capture_output=True).returncode == 0


def test_an_exception_or_a_failed_commit_leaves_the_archive_as_it_was(tmp_path):
    path = tmp_path / "keep.lzh"
    with unlha.LhaFile(path, "w") as archive:
        archive.writestr("a.txt", "a")
    before = path.read_bytes()
    with pytest.raises(RuntimeError):
        with unlha.LhaFile(path, "a") as archive:
            archive.writestr("b.txt", "b")
            archive.delete("a.txt")
            raise RuntimeError("stop")
    assert path.read_bytes() == before
    with pytest.raises(unlha.Error) as bad_name:
        with unlha.LhaFile(path, "a") as archive:
            archive.writestr("../out.txt", "x")
    assert bad_name.value.code == 8
    # Changed by someone else between reading and writing: refused, and nothing lost.
    late = unlha.LhaFile(path, "a")
    late.writestr("late.txt", "late")
    with unlha.LhaFile(path, "a") as other:
        other.writestr("other.txt", "other")
    changed = path.read_bytes()
    with pytest.raises(unlha.ArchiveBusy):
        late.close()
    assert path.read_bytes() == changed
    with pytest.raises(ValueError):
        unlha.LhaFile(io.BytesIO(before), "w")


def test_a_file_dropped_without_close_keeps_what_was_written(tmp_path):
    path = tmp_path / "dropped.lzh"
    archive = unlha.LhaFile(path, "w")
    archive.writestr("kept.txt", "kept")
    del archive
    gc.collect()
    with unlha.LhaFile(path) as archive:
        assert archive.read("kept.txt") == b"kept"


def test_progress_reports_and_cancels(tmp_path):
    path = tmp_path / "big.lzh"
    with unlha.LhaFile(path, "w") as archive:
        archive.writestr("big.bin", os.urandom(1 << 16) * 64)
    seen = []
    with unlha.LhaFile(path, progress=lambda *report: seen.append(report)) as archive:
        archive.extractall(tmp_path / "out")
    assert seen and seen[-1][3] == 1 << 22
    with unlha.LhaFile(path, progress=lambda *report: False) as archive:
        with pytest.raises(unlha.Cancelled):
            archive.extractall(tmp_path / "stopped")
    assert not (tmp_path / "stopped" / "big.bin").exists()

    def broken(*report):
        raise ZeroDivisionError("from the callback")
    with unlha.LhaFile(path, progress=broken) as archive:
        with pytest.raises(ZeroDivisionError):
            archive.extractall(tmp_path / "broken")


def test_a_hundred_thousand_entries_list_completely(tmp_path):
    count = 100_000
    path = tmp_path / "many.lzh"
    with open(path, "wb") as f:
        for i in range(count):
            f.write(level0(b"d%03d/f%06d.txt" % (i % 1000, i), b""))
        f.write(b"\0")
    with unlha.LhaFile(path) as archive:
        names = archive.namelist()
        assert len(names) == count
        assert names[-1] == "d999/f099999.txt"
        assert archive.walk_error() is None


def test_command_line_lists_tests_extracts_and_creates(sample, tmp_path):
    def run(*args):
        return subprocess.run([sys.executable, "-m", "unlha", *map(str, args)],
                              capture_output=True, text=True)
    listing = run("-l", sample)
    assert listing.returncode == 0 and "docs/history.txt" in listing.stdout
    assert run("-t", sample).stdout.strip() == "Done testing"
    assert run("-e", sample, tmp_path / "out").returncode == 0
    assert (tmp_path / "out" / "はじめに.txt").is_file()
    assert run("-c", tmp_path / "made.lzh", tmp_path / "out" / "docs").returncode == 0
    with unlha.LhaFile(tmp_path / "made.lzh") as archive:
        assert "docs/history.txt" in archive.namelist()
    missing = run("-l", tmp_path / "none.lzh")
    assert missing.returncode == 2 and missing.stderr.startswith("unlha: ")
