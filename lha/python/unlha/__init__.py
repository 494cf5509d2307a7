"""Read and write LZH (LHA) archives, shaped like the standard library's zipfile.

    with unlha.LhaFile("a.lzh") as archive:
        for info in archive.infolist():
            print(info.filename, info.file_size)
        data = archive.read("docs/readme.txt")
        archive.extractall("out")

    with unlha.LhaFile("new.lzh", "w") as archive:
        archive.write("notes.txt")
        archive.writestr("memo/today.txt", "text")

Names are exact: each entry's name is the text its header holds, in Python str, whatever code
page or UTF-16 header it came from. Extraction always has the engine's safety: names that leave
the destination are refused, nothing is written outside it, each file appears only after its
CRC matched, and symlinks are made last and only when they stay inside. Writing ("w", "a")
gathers the changes and writes them at close() as one new archive that replaces the old one
whole; an exception inside a `with` block abandons them and leaves the archive as it was.
Errors are unlha.Error (or one of its subclasses), carrying the engine's result code.
"""

import io
import operator
import os
import time

from . import _unlha

__all__ = [
    "LhaFile", "LhaInfo", "Error", "BadLhaFile", "CRCError", "UnsupportedMethod", "UnsafeName",
    "NameEncodingError", "ArchiveBusy", "Cancelled", "is_lhafile", "STORED", "LH5", "LH6",
    "LH7", "library_version",
]

library_version = _unlha.library_version

# Methods for write() and writestr().
STORED, LH5, LH6, LH7 = 0, 5, 6, 7


class Error(Exception):
    """A failure the engine reports: `code` is its result code, `message` names the entry and
    the cause."""

    def __init__(self, code, message):
        super().__init__(code, message)
        self.code = code
        self.message = message

    def __str__(self):
        return self.message


class BadLhaFile(Error):
    """Not an LHA archive, or a damaged one (codes 3 and 9)."""


class CRCError(Error):
    """An entry's data failed its CRC-16 (code 5)."""


class UnsupportedMethod(Error):
    """An entry's method cannot be decoded (code 6)."""


class UnsafeName(Error):
    """A stored name was refused on extraction (code 8)."""


class NameEncodingError(Error):
    """A name cannot be stored or converted (code 12)."""


class ArchiveBusy(Error):
    """Another writer held the archive, or changed it since it was read (code 13)."""


class Cancelled(Error):
    """The progress callback asked the work to stop (code 14)."""


_unlha._set_errors(Error, {3: BadLhaFile, 9: BadLhaFile, 5: CRCError, 6: UnsupportedMethod,
                           8: UnsafeName, 12: NameEncodingError, 13: ArchiveBusy,
                           14: Cancelled})

# The fields of an entry record, in the order _unlha.Archive.entries() gives them.
_FIELDS = ("index", "name", "stored_name", "name_source", "name_encoding", "code_page", "kind",
           "link_target", "file_size", "compress_size", "method", "header_level", "os_id",
           "has_crc", "CRC", "mtime", "time_kind", "has_mode", "mode", "flags", "header_offset")

_KIND_FOLDER, _KIND_SYMLINK = 1, 2
_TIME_NONE, _TIME_DOS_LOCAL, _TIME_UTC = 0, 1, 2
_FLAG_UNSAFE, _FLAG_TRUNCATED, _FLAG_UNSUPPORTED, _FLAG_INEXACT = 1, 2, 4, 8
_EXISTING_REPLACE = 1


class LhaInfo:
    """One entry. `filename` is its exact name ('/' between folders, a folder's ending in '/');
    `stored_name` the bytes its header holds; `date_time` its local modification time as
    (year, month, day, hour, minute, second)."""

    # The record stays one tuple (read through the properties below): a list of 100,000
    # entries is made at the speed of the tuples.
    __slots__ = ("_record", "filename")

    def __init__(self, record):
        self._record = record
        name = record[1]
        self.filename = name + "/" if record[6] == _KIND_FOLDER and name != "." else name

    orig_filename = property(lambda self: self.stored_name)
    compress_type = property(lambda self: self.method)

    @property
    def date_time(self):
        if self.time_kind == _TIME_NONE:
            return (1980, 1, 1, 0, 0, 0)
        return time.localtime(self.mtime)[:6]

    def is_dir(self):
        return self.kind == _KIND_FOLDER

    def is_symlink(self):
        return self.kind == _KIND_SYMLINK

    @property
    def unsafe_name(self):
        return bool(self.flags & _FLAG_UNSAFE)

    @property
    def truncated(self):
        return bool(self.flags & _FLAG_TRUNCATED)

    @property
    def unsupported_method(self):
        return bool(self.flags & _FLAG_UNSUPPORTED)

    def __repr__(self):
        return "<LhaInfo filename=%r method=%r file_size=%d compress_size=%d>" % (
            self.filename, self.method, self.file_size, self.compress_size)


for _position, _field in enumerate(_FIELDS):
    setattr(LhaInfo, _field,
            property(lambda self, get=operator.itemgetter(_position): get(self._record)))
del _position, _field


class _EntryReader(io.RawIOBase):
    """An entry's data, decoded as it is read. Reading to the end checks the CRC: a bad entry
    raises CRCError before its last byte is given."""

    def __init__(self, stream, info):
        super().__init__()
        self._stream = stream
        self.name = info.filename

    def readable(self):
        return True

    def readinto(self, buffer):
        if self._stream is None:
            raise ValueError("I/O operation on closed file")
        with memoryview(buffer) as view, view.cast("B") as bytes_view:
            return self._stream.readinto(bytes_view)

    def close(self):
        if self._stream is not None:
            self._stream.close()
            self._stream = None
        super().close()


def _strip_folder_slash(name):
    return name[:-1] if len(name) > 1 and name.endswith("/") else name


class LhaFile:
    """An LHA archive. `file` is a path, or for reading also a binary file object: one with a
    descriptor is read in place, any other (io.BytesIO, say) is read whole into memory.

    mode "r" reads, "w" makes a new archive (replacing the file at close()), "a" adds to an
    existing archive (or makes one). `threads`: 0 uses every core."""

    def __init__(self, file, mode="r", *, threads=0, progress=None):
        if mode not in ("r", "w", "a"):
            raise ValueError("mode must be 'r', 'w' or 'a'")
        self.mode = mode
        self.filename = None
        self._archive = _unlha.Archive()
        self._archive.set_threads(threads)
        if progress is not None:
            self._archive.set_progress(progress)
        self._pending = []  # names added since the archive was read, in order
        self._deleted = set()  # indices deleted since
        if isinstance(file, (str, bytes, os.PathLike)):
            self.filename = os.fspath(file)
            if mode == "r":
                self._archive.open_path(self.filename)
            else:
                self._archive.open_write(self.filename, 1 if mode == "w" else 0)
        elif mode != "r":
            raise ValueError("writing needs a path: the archive is replaced as a whole")
        elif hasattr(file, "fileno"):
            try:
                fd = file.fileno()
            except (OSError, io.UnsupportedOperation):
                fd = None
            if fd is None:
                self._archive.open_memory(file.read())
            else:
                self._archive.open_fd(fd)
            self.filename = getattr(file, "name", None)
        else:
            self._archive.open_memory(file.read())
        self._load()

    def _load(self):
        # The records are made when first asked for: extractall() and testlzh() need none.
        self._records = None
        self._names = None
        self._pending = []
        self._deleted = set()

    @property
    def _infos(self):
        if self._records is None:
            self._check_open()
            self._records = [LhaInfo(record) for record in self._archive.entries()]
        return self._records

    @property
    def _by_name(self):
        if self._names is None:
            self._names = {_strip_folder_slash(info.filename): info for info in self._infos}
        return self._names

    # -- context manager and closing --

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        if kind is not None and self.mode != "r" and self._archive is not None:
            self._archive.abandon()
            self._archive = None
            return
        self.close()

    def close(self):
        """Writes the changes (modes "w" and "a") and closes the archive."""
        if self._archive is None:
            return
        archive = self._archive
        try:
            if self.mode != "r":
                archive.commit()
        finally:
            self._archive = None

    def __del__(self):
        # As zipfile does: a file dropped without close() still gets what was written to it.
        if getattr(self, "_archive", None) is not None:
            self.close()

    def _check_open(self):
        if self._archive is None:
            raise ValueError("attempt to use a closed LhaFile")

    # -- reading --

    def infolist(self):
        """The entries of the archive as read (not counting changes not yet written)."""
        return [info for info in self._infos if info.index not in self._deleted]

    def namelist(self):
        """The names of the entries, with the names added since it was read."""
        return [info.filename for info in self.infolist()] + list(self._pending)

    def getinfo(self, name):
        """The LhaInfo of `name` (the last entry of that name); KeyError when there is none."""
        if isinstance(name, LhaInfo):
            return name
        info = self._by_name.get(_strip_folder_slash(name))
        if info is None or info.index in self._deleted:
            raise KeyError("there is no item named %r in the archive" % name)
        return info

    def walk_error(self):
        """None, or (code, message) when the headers stopped early at damage: entries after it
        are not listed."""
        self._check_open()
        return self._archive.walk_result()

    def open(self, name, mode="r"):
        """The data of `name` (a name or an LhaInfo) as a binary file object, decoded as it is
        read."""
        if mode != "r":
            raise ValueError("open() reads entries; write with write() or writestr()")
        self._check_open()
        info = self.getinfo(name)
        return io.BufferedReader(_EntryReader(self._archive.stream(info.index), info),
                                 buffer_size=1 << 16)

    def read(self, name):
        """The whole data of `name`, its CRC checked."""
        self._check_open()
        return self._archive.read(self.getinfo(name).index)

    def testlzh(self):
        """Checks every entry's data; the name of the first bad one, or None."""
        self._check_open()
        try:
            self._archive.test(None)
            return None
        except Error:
            for info in self._infos:
                try:
                    self._archive.test([info.index])
                except Error:
                    return info.filename
            raise

    def extract(self, member, path=None):
        """Extracts one entry below `path` (default: the current folder), replacing a file of
        the same name, and returns the path it was written to."""
        self._check_open()
        info = self.getinfo(member)
        path = os.getcwd() if path is None else os.fspath(path)
        self._archive.extract(path, [info.index], _EXISTING_REPLACE, 0)
        return os.path.join(path, *info.name.split("/")) if info.name != "." else path

    def extractall(self, path=None, members=None):
        """Extracts every entry (or those of `members`: names or LhaInfo) below `path`."""
        self._check_open()
        path = os.getcwd() if path is None else os.fspath(path)
        indices = None if members is None else [self.getinfo(m).index for m in members]
        self._archive.extract(path, indices, _EXISTING_REPLACE, 0)

    # -- writing --

    def _check_writing(self):
        self._check_open()
        if self.mode == "r":
            raise ValueError("write() requires mode 'w' or 'a'")

    def write(self, filename, arcname=None, method=LH5, best=False):
        """Adds the file or folder `filename` (a folder with everything below it) as `arcname`
        (default: the path made relative). Files are compressed with `method` (LH5, LH6, LH7)
        and stored when that would not shrink them. Read at close()."""
        self._check_writing()
        self._archive.add_path(filename, arcname, method, 1 if best else 0)
        self._pending.append(arcname if arcname is not None else os.fspath(filename))

    def writestr(self, arcname, data, method=LH5, *, date_time=None, mode=0o644, best=False):
        """Adds `data` (bytes, or str written as UTF-8) as the file `arcname` (a str, or an
        LhaInfo whose filename is used). `date_time` defaults to now."""
        self._check_writing()
        if isinstance(arcname, LhaInfo):
            arcname = arcname.filename
        if isinstance(data, str):
            data = data.encode("utf-8")
        mtime = int(time.time()) if date_time is None else int(
            time.mktime(tuple(date_time) + (0, 0, -1)))
        if arcname.endswith("/"):
            self._archive.add_folder(arcname, mtime, 0o755)
        else:
            self._archive.add_bytes(arcname, data, mtime, mode, method, 1 if best else 0)
        self._pending.append(arcname)

    def mkdir(self, name, mode=0o755):
        """Adds a folder entry."""
        self._check_writing()
        self._archive.add_folder(name, int(time.time()), mode)
        self._pending.append(name.rstrip("/") + "/")

    def delete(self, name):
        """Deletes the entry `name` (every entry of that name) at close()."""
        self._check_writing()
        info = self.getinfo(name)
        wanted = _strip_folder_slash(info.filename)
        for other in self._infos:
            if _strip_folder_slash(other.filename) == wanted:
                self._archive.delete(other.index)
                self._deleted.add(other.index)

    remove = delete


def is_lhafile(filename):
    """True when `filename` (a path or a file object) opens as an LHA archive."""
    try:
        with LhaFile(filename):
            return True
    except (Error, OSError):
        return False
