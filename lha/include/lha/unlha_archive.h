/* The engine's structured C interface: an archive handle per archive, its entries as records,
 * an entry's data as a stream, safe extraction into a folder, and rewrites that commit whole.
 *
 * Plain C (C99 and later; C++ too). Nothing here uses a C++ type, and the exported symbols are
 * all C: a program may load the library from any language.
 *
 * Threads: handles are independent. Two threads may each work on a handle of their own at the
 * same time (also on the same archive); one handle must not be used by two threads at once.
 * No call takes the lock that serialises UnLha().
 *
 * Text: every name and path here is UTF-8, exactly as the system (or the archive) holds it.
 * Sizes are size_t or uint64_t; results are the codes of enum UnLhaResult, 0 for success. */
#ifndef LHA_UNLHA_ARCHIVE_H
#define LHA_UNLHA_ARCHIVE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define UNLHA_VERSION_MAJOR 2
#define UNLHA_VERSION_MINOR 1
#define UNLHA_VERSION_PATCH 0
/* 10000 * major + 100 * minor + patch, for #if tests. */
#define UNLHA_VERSION_NUMBER \
    (UNLHA_VERSION_MAJOR * 10000 + UNLHA_VERSION_MINOR * 100 + UNLHA_VERSION_PATCH)

/* The version of the library actually loaded (UNLHA_VERSION_NUMBER and "2.1.0" form). */
unsigned unlha_version_number(void);
const char* unlha_version_string(void);

#ifndef UNLHA_RESULT_DEFINED
#define UNLHA_RESULT_DEFINED
/* Result codes of every call here and of UnLha. 0 is success; every failure has one of these. */
enum UnLhaResult {
    UNLHA_OK = 0,
    UNLHA_BAD_COMMAND = 1,        /* unknown verb, missing argument, bad switch or argument */
    UNLHA_CANNOT_OPEN = 2,        /* archive (or input file) cannot be opened or read */
    UNLHA_NOT_ARCHIVE = 3,        /* no LHA header found */
    UNLHA_NO_MATCH = 4,           /* no entry matched a name (or an index) */
    UNLHA_CRC_ERROR = 5,          /* an entry's data failed its CRC-16 */
    UNLHA_UNSUPPORTED_METHOD = 6, /* method recognised (or not) but not decodable */
    UNLHA_CANNOT_WRITE = 7,       /* a file or folder could not be written */
    UNLHA_UNSAFE_NAME = 8,     /* a stored name was refused ("..", drive letter, control bytes) */
    UNLHA_BROKEN_ARCHIVE = 9,  /* truncated or corrupt header or data */
    UNLHA_LIMIT_EXCEEDED = 10, /* a header or size beyond the engine's limits; out of memory */
    UNLHA_AMBIGUOUS_NAME = 11, /* a name selects entries in several folders */
    UNLHA_NAME_ENCODING = 12,  /* a name cannot be expressed in CP932 / UTF-8 */
    UNLHA_ARCHIVE_BUSY = 13,   /* another writer kept the archive, or changed it meanwhile */
    UNLHA_CANCELLED = 14,      /* the progress callback asked the work to stop */
    UNLHA_INTERNAL = 99        /* unexpected failure inside the engine */
};
#endif

/* A short English text for a result code ("CRC error"); never NULL, static. */
const char* unlha_result_text(int code);

/* ---- Handles ---------------------------------------------------------------------------- */

typedef struct unlha_archive unlha_archive;

/* A new handle with no archive (NULL only when memory ran out). */
unlha_archive* unlha_new(void);
/* Closes the archive and frees the handle; pending changes that were not committed are
 * abandoned (the archive stays as it was). NULL is allowed. */
void unlha_free(unlha_archive* archive);

/* What the last failed call on this handle said, naming the archive or entry and the cause
 * ("docs/a.txt: CRC error"); "" after a success. Valid until the next call on the handle. */
const char* unlha_error_message(const unlha_archive* archive);

/* Reading: each open walks every header at once (so the entry count is known) and keeps the
 * entries, whatever their number (a walk, below, keeps none). A walk that met a broken header after
 * good entries still opens: the good entries are there and unlha_walk_result() tells why the walk
 * stopped. A handle holds one archive at a time: opening again closes the previous one. */
int unlha_open_path(unlha_archive* archive, const char* path);
/* The handle works on its own duplicate of `fd`: the caller may close its own at once. Reading
 * goes by offset (pread), so the descriptor's file position is left alone. */
int unlha_open_fd(unlha_archive* archive, int fd);
/* `data` must stay valid and unchanged until the handle is freed or opened again. */
int unlha_open_memory(unlha_archive* archive, const void* data, size_t size);

/* UNLHA_OK when the walk ended cleanly, else why it stopped early (UNLHA_BROKEN_ARCHIVE for a
 * cut or damaged header, ...); the message then names the offset. */
int unlha_walk_result(const unlha_archive* archive);

/* ---- Entries ---------------------------------------------------------------------------- */

enum unlha_entry_kind { UNLHA_KIND_FILE = 0, UNLHA_KIND_FOLDER = 1, UNLHA_KIND_SYMLINK = 2 };

/* Where the stored name came from. */
enum unlha_name_source {
    UNLHA_NAME_BASE_HEADER = 0, /* the base header's name field (levels 0 and 1) */
    UNLHA_NAME_EXTENDED = 1,    /* extended headers 0x01/0x02 (8-bit names) */
    UNLHA_NAME_UTF16 = 2        /* extended headers 0x44/0x45 (UTF-16); stored_name is then the
                                   8-bit fallback written beside it */
};

/* How the 8-bit stored name was read. */
enum unlha_name_encoding {
    UNLHA_ENCODING_CP932 = 0,
    UNLHA_ENCODING_UTF8 = 1,
    UNLHA_ENCODING_EUC_JP = 2,
    UNLHA_ENCODING_CODE_PAGE = 3 /* the code page in code_page */
};

enum unlha_time_kind {
    UNLHA_TIME_NONE = 0,      /* no usable time stored (a zero or invalid DOS stamp) */
    UNLHA_TIME_DOS_LOCAL = 1, /* a DOS stamp in the writer's local time, read as local time */
    UNLHA_TIME_UTC = 2        /* a Unix time or a Windows FILETIME */
};

/* Entry flags. */
#define UNLHA_ENTRY_UNSAFE_NAME 0x1u        /* extraction refuses its name ("..", control bytes) */
#define UNLHA_ENTRY_TRUNCATED 0x2u          /* the archive ends inside its data */
#define UNLHA_ENTRY_UNSUPPORTED_METHOD 0x4u /* its method cannot be decoded */
/* The stored name is not text in its encoding: `name` is a stand-in that keeps each byte
 * apart (stored_name has the bytes). */
#define UNLHA_ENTRY_NAME_INEXACT 0x8u

/* One entry, owned by the handle; valid until the handle is freed, opened again or commits.
 * Fields may be added at the end in later versions (the library allocates the records), never
 * moved or removed. Strings are NUL-terminated and their length is also given. */
typedef struct unlha_entry {
    size_t index;     /* 0 for the first entry, in archive order */
    const char* name; /* exact path in UTF-8, '/' between folders, no trailing '/'; "." for
                         a folder entry without a name (the destination itself) */
    size_t name_length;
    const char* stored_name; /* the stored bytes, separators made '/' (not UTF-8 in general) */
    size_t stored_name_length;
    int name_source;         /* enum unlha_name_source */
    int name_encoding;       /* enum unlha_name_encoding */
    uint32_t code_page;      /* the code page the header declares (0x46), 0 when none */
    int kind;                /* enum unlha_entry_kind */
    const char* link_target; /* UTF-8 target of a symlink, "" otherwise */
    size_t link_target_length;
    uint64_t original_size;
    uint64_t packed_size;
    char method[6]; /* the five id bytes as stored ("-lh5-"), NUL-terminated */
    int header_level;
    unsigned char os_id; /* 0 when the header carries none; 'U', 'M', 'w', ... */
    int has_crc;         /* 0 only for the old level-0 form without a CRC-16 */
    uint16_t crc;
    int64_t mtime;          /* Unix seconds (UTC; DOS stamps converted with the local time zone) */
    int time_kind;          /* enum unlha_time_kind */
    int has_mode;           /* a Unix mode was stored */
    uint32_t mode;          /* st_mode bits, type included, when has_mode */
    unsigned flags;         /* UNLHA_ENTRY_... */
    uint64_t header_offset; /* where its header starts in the archive */
} unlha_entry;

size_t unlha_entry_count(const unlha_archive* archive);
/* The entry at `index`, or NULL past the end (or without an open archive). */
const unlha_entry* unlha_entry_at(const unlha_archive* archive, size_t index);
/* The index of the last entry whose exact name is `name` (UTF-8; a folder's may end in '/'),
 * or UNLHA_NO_MATCH. The last one is what extraction leaves in place when names repeat. */
int unlha_find_entry(const unlha_archive* archive, const char* name, size_t* index);

/* ---- Walking without keeping the entries (since 2.1) --------------------------------------- */

/* Receives each entry of a walk in archive order. The record and its strings are valid during
 * the call only. Returning 0 stops the walk. */
typedef int (*unlha_entry_fn)(const unlha_entry* entry, void* user);

/* Reads the headers of the archive at `path` (UTF-8) once and hands each entry's record to
 * `visit` as it is read, keeping none of them: memory does not grow with the number of entries
 * (an open keeps them all, for the calls that take an index). The records are those an open
 * gives, index included. The handle holds no archive afterwards (as after unlha_new()): it keeps
 * the message and unlha_walk_result(). The result is an open's, and as there a walk that met a
 * broken header after good entries gives UNLHA_OK and unlha_walk_result() tells why it stopped;
 * UNLHA_CANCELLED when `visit` stopped it. */
int unlha_walk_path(unlha_archive* archive, const char* path, unlha_entry_fn visit, void* user);
/* The same over a descriptor (duplicated, read by offset, left open). */
int unlha_walk_fd(unlha_archive* archive, int fd, unlha_entry_fn visit, void* user);

/* ---- Progress --------------------------------------------------------------------------- */

typedef struct unlha_progress {
    uint64_t entries_done;
    uint64_t entries_total;
    uint64_t bytes_done;
    uint64_t bytes_total;
    const char* entry_name; /* UTF-8, the entry in hand ("" when none); valid during the call */
} unlha_progress;

/* Called on the calling thread, from inside unlha_extract(), unlha_test(), unlha_read_to_fd()
 * and unlha_commit(): at the start, about every 4 MiB or 256 entries, and at the end. Returning
 * 0 asks the work to stop at its next safe point (the call then returns UNLHA_CANCELLED: files
 * written so far stay, the file being written is discarded; a commit is abandoned whole). NULL
 * turns reports off. */
typedef int (*unlha_progress_fn)(const unlha_progress* progress, void* user);
void unlha_set_progress(unlha_archive* archive, unlha_progress_fn callback, void* user);

/* Threads for extraction and testing (and compression in a commit): 0, the default, uses every
 * core the process may run on; 1 to 256 that many. Other values are UNLHA_BAD_COMMAND. */
int unlha_set_threads(unlha_archive* archive, unsigned threads);

/* ---- Reading data ----------------------------------------------------------------------- */

typedef struct unlha_stream unlha_stream;

/* Opens the data of entry `index` as a stream (a folder or link gives no bytes). The stream
 * keeps the archive open: it stays usable until it is closed, even after unlha_free(). */
int unlha_stream_open(unlha_archive* archive, size_t index, unlha_stream** stream);
/* Up to `size` (more than 0) bytes into `buffer`, as many as are decoded (no more waiting than
 * for the first); *got is the number given, 0 at the end. The CRC-16 is checked over every byte
 * and the entry's last byte is handed out only after it matched: a bad entry ends in
 * UNLHA_CRC_ERROR, never in a clean end, so a caller that reads to the end never takes bad data
 * for good. Errors stay: every later read returns the same code. */
int unlha_stream_read(unlha_stream* stream, void* buffer, size_t size, size_t* got);
/* The message of the stream's failure ("" while it has none). */
const char* unlha_stream_error_message(const unlha_stream* stream);
void unlha_stream_close(unlha_stream* stream);

/* Writes the whole data of entry `index` to `fd` (from its current position), then checks the
 * CRC. On UNLHA_CRC_ERROR the bytes were written already: the caller decides what to do. */
int unlha_read_to_fd(unlha_archive* archive, size_t index, int fd);

/* Decodes every selected entry and checks its CRC, writing nothing (the "t" command). `indices`
 * NULL selects every entry. The result is the first failure's; the others are still tested. */
int unlha_test(unlha_archive* archive, const size_t* indices, size_t count);

/* ---- Extraction ------------------------------------------------------------------------- */

/* What happens to a file that exists already. */
enum unlha_existing {
    UNLHA_EXISTING_SKIP = 0,    /* keep it and go on (the "x" default) */
    UNLHA_EXISTING_REPLACE = 1, /* replace it ("x -c") */
    UNLHA_EXISTING_FAIL = 2     /* keep it and count it a failure (UNLHA_CANNOT_WRITE) */
};

/* No folders: every file lands in the destination. */
#define UNLHA_EXTRACT_FLAT 0x1u
/* MacLHA's MacBinary files whole, not only their data fork. */
#define UNLHA_EXTRACT_MACBINARY_WHOLE 0x2u

/* Extracts the selected entries (`indices` NULL: every entry) into `destination` (UTF-8,
 * created when missing; "" or NULL is the current folder) with the safety of the "x" command:
 * refused names, no write outside the destination, each file renamed into place after its CRC
 * matched, symlinks made last and only when they stay inside. `existing` is enum
 * unlha_existing; `flags` UNLHA_EXTRACT_.... The result is the first failure's; every failure
 * is also in the message, one per line. */
int unlha_extract(unlha_archive* archive, const char* destination, const size_t* indices,
                  size_t count, int existing, unsigned flags);

/* ---- Writing ---------------------------------------------------------------------------- */

enum unlha_write_mode {
    UNLHA_WRITE_UPDATE = 0, /* keep the archive's entries (an archive that does not exist yet
                               is created) */
    UNLHA_WRITE_NEW = 1     /* start from no entries: the commit replaces whatever is there */
};

/* Opens `path` (UTF-8) for a rewrite. Its entries (UNLHA_WRITE_UPDATE) can be read as after
 * unlha_open_path(); nothing is written until unlha_commit(). A damaged archive is refused
 * (UNLHA_BROKEN_ARCHIVE) rather than rewritten without what follows the damage. */
int unlha_open_write(unlha_archive* archive, const char* path, int mode);

/* Methods for new entries. */
enum unlha_method {
    UNLHA_METHOD_LH5 = 5, /* the default: every reader takes it */
    UNLHA_METHOD_LH6 = 6,
    UNLHA_METHOD_LH7 = 7,
    UNLHA_METHOD_LH0 = 0 /* stored */
};
#define UNLHA_ADD_BEST 0x1u /* slowest, tightest parsing of the method */

/* Adds the file or folder `path` (UTF-8; a folder with everything below it; symlinks are
 * skipped) as `name` (UTF-8; NULL: the path itself, made relative: "/a/./b" -> "a/b"). An entry
 * of the same name already in the archive is replaced. The folder is walked now (a missing
 * file fails here); the files are read at the commit, each stored (-lh0-) when compressing
 * would not shrink it. `method` UNLHA_METHOD_LH0 is refused here (UNLHA_BAD_COMMAND). */
int unlha_add_path(unlha_archive* archive, const char* path, const char* name, int method,
                   unsigned flags);
/* Adds `size` bytes from `data` (copied now) as the file `name` with modification time `mtime`
 * (Unix seconds) and permissions `mode` (e.g. 0644). */
int unlha_add_bytes(unlha_archive* archive, const char* name, const void* data, size_t size,
                    int64_t mtime, uint32_t mode, int method, unsigned flags);
/* Adds a folder entry `name`. */
int unlha_add_folder(unlha_archive* archive, const char* name, int64_t mtime, uint32_t mode);
/* Deletes entry `index` of the archive as opened. */
int unlha_delete(unlha_archive* archive, size_t index);

/* Writes the new archive to a temporary file beside it and renames it into place, under the
 * writers' lock that the "a" and "d" commands take. The archive must still be the one the
 * handle read: one changed meanwhile fails with UNLHA_ARCHIVE_BUSY and is left alone. On any
 * failure or cancel the archive stays byte for byte as it was and the pending changes are
 * kept, so a commit can be tried again. On success the handle reads the new archive. */
int unlha_commit(unlha_archive* archive);
/* Drops the pending changes. */
void unlha_abandon(unlha_archive* archive);

/* ---- Text helpers (CP932 and the command language) -------------------------------------- */

/* Converts UTF-8 to the engine's exact CP932 text (characters CP932 cannot hold exactly as
 * \u{X}) and back. Writes at most `size` bytes, NUL included; *needed (when not NULL) gets the
 * length without NUL, so a call with size 0 measures. UNLHA_NAME_ENCODING for invalid input,
 * UNLHA_LIMIT_EXCEEDED when the text did not fit (nothing is then written). */
int unlha_utf8_to_cp932(const char* utf8, char* out, size_t size, size_t* needed);
int unlha_cp932_to_utf8(const char* cp932, char* out, size_t size, size_t* needed);
/* Quotes one argument for a command text of UnLha (CP932 in, CP932 out), the same way. */
int unlha_quote_argument(const char* argument, char* out, size_t size, size_t* needed);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* LHA_UNLHA_ARCHIVE_H */
