/* The Python module's C half: one Archive object per unlha_archive handle and one Stream per
 * unlha_stream, each a thin layer over lha/unlha_archive.h. The GIL is released while the
 * engine works, so threads with archives of their own run at once; the progress callback takes
 * it back. unlha/__init__.py builds the zipfile-shaped interface on top. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <lha/unlha_archive.h>

/* unlha.Error and its subclasses, set by unlha/__init__.py: code -> class. */
static PyObject* g_error_base = NULL;
/* A dict from int code to exception class. It stays NULL until _set_errors runs, and raise_code
   then falls back to RuntimeError. */
static PyObject* g_error_classes = NULL;

/* Sets a Python exception for an engine code and returns NULL, so a caller can write "return
   raise_code(...)". The class comes from the dict; a code missing there gets the base class. The
   exception is built from the pair (code, message), so the Python classes must accept those two
   arguments. */
static PyObject* raise_code(int code, const char* message) {
    PyObject* cls = NULL;
    if (g_error_classes != NULL) {
        PyObject* key = PyLong_FromLong(code);
        if (key == NULL) return NULL;
        /* Returns a borrowed reference, kept alive by the dict, so cls is not released here. NULL
           without a pending error only means that the code has no class of its own. */
        cls = PyDict_GetItemWithError(g_error_classes, key);
        Py_DECREF(key);
        if (cls == NULL && PyErr_Occurred()) return NULL;
    }
    if (cls == NULL) cls = g_error_base != NULL ? g_error_base : PyExc_RuntimeError;
    /* The engine's message can be empty; the fixed text for the code then stands in, for example
       "CRC error" for code 5. */
    if (message == NULL || *message == '\0') message = unlha_result_text(code);
    PyObject* args = Py_BuildValue("(is)", code, message);
    if (args == NULL) {
        /* A message that is not UTF-8 would be a bug; still raise with the code. */
        PyErr_Clear();
        args = Py_BuildValue("(is)", code, unlha_result_text(code));
        if (args == NULL) return NULL;
    }
    /* A tuple given as the value is spread into the constructor's arguments, so this amounts to
       cls(code, message). PyErr_SetObject takes its own reference, which is why args is released
       next. */
    PyErr_SetObject(cls, args);
    Py_DECREF(args);
    return NULL;
}

/* ---- Archive -------------------------------------------------------------------------- */

typedef struct {
    /* Created once by Archive_init and kept for the object's whole life: opening another archive
       reuses the same handle. */
    PyObject_HEAD unlha_archive* handle;
    PyObject* memory; /* the bytes an archive in memory is read from */
    Py_buffer view;   /* their buffer, held while the handle reads them */
    int has_view;
    PyObject* progress; /* callable(entries_done, entries_total, bytes_done, bytes_total, name) */
    PyObject* progress_error; /* an exception the callback raised, re-raised after the call */
} Archive;

/* Made only by Archive_stream. The stream pointer becomes NULL once close() has run, and that is
   how readinto recognises a closed stream. */
typedef struct {
    PyObject_HEAD unlha_stream* stream;
    Py_buffer view; /* an archive in memory stays readable while the stream lives */
    int has_view;
} Stream;

/* Declared ahead of its initialiser near the end of the file, because Archive_stream needs the
   type's address before then. */
static PyTypeObject StreamType;

/* Gives up the buffer and the reference to the object behind it. It does nothing when no memory
   archive is held, so every open method can call it without a test. Streams are unaffected: each
   holds a buffer of its own. */
static void release_memory(Archive* self) {
    if (self->has_view) {
        PyBuffer_Release(&self->view);
        self->has_view = 0;
    }
    Py_CLEAR(self->memory);
}

/* Accepts no arguments. The object's memory starts zeroed, so handle is NULL on the first call;
   calling __init__ again keeps the existing handle and whatever it has open. */
static int Archive_init(Archive* self, PyObject* args, PyObject* kwds) {
    static char* kwlist[] = {NULL};
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "", kwlist)) return -1;
    if (self->handle == NULL) self->handle = unlha_new();
    if (self->handle == NULL) {
        PyErr_NoMemory();
        return -1;
    }
    return 0;
}

/* The handle goes first, because it may still read from the buffer that release_memory lets go.
   The handle is NULL when __init__ never ran or failed, which unlha_free allows. */
static void Archive_dealloc(Archive* self) {
    unlha_free(self->handle);
    release_memory(self);
    Py_CLEAR(self->progress);
    Py_CLEAR(self->progress_error);
    Py_TYPE(self)->tp_free((PyObject*)self);
}

/* The common failure exit of the methods that call the engine: sets the exception and returns
   NULL. It must run before the next call on the handle, since the engine's message lasts only
   until then. */
static PyObject* fail(Archive* self, int code) {
    if (self->progress_error != NULL) {
        /* The callback's own exception wins over the "cancelled" it caused. */
        PyObject* error = self->progress_error;
        /* The field is emptied before raising, so this exception cannot surface again on a later,
           unrelated failure. Ownership moves to the local variable, which is released after
           PyErr_SetObject has taken its own reference. */
        self->progress_error = NULL;
        PyErr_SetObject((PyObject*)Py_TYPE(error), error);
        Py_DECREF(error);
        return NULL;
    }
    return raise_code(code, unlha_error_message(self->handle));
}

/* Runs on the thread that called into the engine, while that thread has given up the GIL, so the
   GIL must be taken before any Python object is touched. The return value is the engine's: 0 asks
   it to stop. The user pointer is the Archive itself, borrowed; it stays valid because reports
   come only from inside a method call on that object. */
static int call_progress(const unlha_progress* p, void* user) {
    Archive* self = (Archive*)user;
    PyGILState_STATE gil = PyGILState_Ensure();
    int go = 1;
    /* The format K reads an unsigned long long from the variable arguments, hence the casts from
       uint64_t. The format s needs a NUL-terminated UTF-8 name, and "" is passed on as an empty
       str. */
    PyObject* answer = PyObject_CallFunction(
        self->progress, "KKKKs", (unsigned long long)p->entries_done,
        (unsigned long long)p->entries_total, (unsigned long long)p->bytes_done,
        (unsigned long long)p->bytes_total, p->entry_name);
    if (answer == NULL) {
        PyObject *type, *value, *traceback;
        /* No exception can travel through the engine's C frames, so it is taken off the thread
           here and stored. Returning 0 makes the engine stop with UNLHA_CANCELLED, and fail() then
           raises the stored exception in place of that code. */
        PyErr_Fetch(&type, &value, &traceback);
        PyErr_NormalizeException(&type, &value, &traceback);
        if (traceback != NULL) PyException_SetTraceback(value, traceback);
        Py_XDECREF(type);
        Py_XDECREF(traceback);
        /* Hands the reference to value over to the field and releases an older stored exception,
           if there was one. That is why only type and traceback are released above. */
        Py_XSETREF(self->progress_error, value);
        go = 0;
    } else {
        /* None or anything true goes on; False stops. */
        go = answer == Py_None || PyObject_IsTrue(answer) != 0;
        Py_DECREF(answer);
    }
    PyGILState_Release(gil);
    return go;
}

/* Keeps a reference to the callable for as long as it is set, because the engine holds nothing but
   the pointer to this object. None turns reports off and drops that reference. */
static PyObject* Archive_set_progress(Archive* self, PyObject* callback) {
    if (callback == Py_None) {
        Py_CLEAR(self->progress);
        unlha_set_progress(self->handle, NULL, NULL);
    } else {
        if (!PyCallable_Check(callback)) {
            PyErr_SetString(PyExc_TypeError, "progress must be callable or None");
            return NULL;
        }
        /* The argument is borrowed, so it needs its own reference before being stored. Taking it
           before the old one is released also keeps setting the same callable twice correct. */
        Py_INCREF(callback);
        Py_XSETREF(self->progress, callback);
        unlha_set_progress(self->handle, call_progress, self);
    }
    Py_RETURN_NONE;
}

static PyObject* Archive_set_threads(Archive* self, PyObject* arg) {
    unsigned long threads = PyLong_AsUnsignedLong(arg);
    if (threads == (unsigned long)-1 && PyErr_Occurred()) return NULL;
    int code = unlha_set_threads(self->handle, (unsigned)threads);
    /* The test on threads sees the value before the cast to unsigned. Where unsigned long has 64
       bits, 4294967297 would reach the engine as 1 and be accepted there; the comparison with 256
       still raises for it. */
    if (code != UNLHA_OK || threads > 256)
        return raise_code(UNLHA_BAD_COMMAND, "threads: 0 to 256");
    Py_RETURN_NONE;
}

/* Takes a str, bytes or path object; the converter yields a new bytes object and rejects embedded
   NULs. */
static PyObject* Archive_open_path(Archive* self, PyObject* arg) {
    PyObject* path = NULL;
    if (!PyUnicode_FSConverter(arg, &path)) return NULL;
    /* Declared outside because the two thread macros open and close a block of their own: a
       variable declared between them would be gone afterwards. No Python object may be created,
       changed or released between the macros, so path is released only after the second. */
    int code;
    release_memory(self);
    Py_BEGIN_ALLOW_THREADS code = unlha_open_path(self->handle, PyBytes_AS_STRING(path));
    Py_END_ALLOW_THREADS Py_DECREF(path);
    if (code != UNLHA_OK) return fail(self, code);
    Py_RETURN_NONE;
}

/* Takes an int or an object with a fileno() method. The engine duplicates the descriptor, so the
   caller's file object need not be kept alive here. */
static PyObject* Archive_open_fd(Archive* self, PyObject* arg) {
    int fd = PyObject_AsFileDescriptor(arg);
    if (fd < 0) return NULL;
    int code;
    release_memory(self);
    Py_BEGIN_ALLOW_THREADS code = unlha_open_fd(self->handle, fd);
    Py_END_ALLOW_THREADS if (code != UNLHA_OK) return fail(self, code);
    Py_RETURN_NONE;
}

static PyObject* Archive_open_memory(Archive* self, PyObject* arg) {
    Py_buffer view;
    /* The new buffer is acquired before the old one is released, so an argument without a buffer
       raises and leaves the archive that is open now untouched. */
    if (PyObject_GetBuffer(arg, &view, PyBUF_SIMPLE) != 0) return NULL;
    release_memory(self);
    /* The handle reads the bytes in place: they are held until it opens something else. */
    self->view = view;
    /* The buffer is recorded before the engine is called and is kept even if the open fails; the
       next open or the deallocation releases it. While it is held, a bytearray cannot be resized. */
    self->has_view = 1;
    Py_INCREF(arg);
    /* The object is kept beside its buffer so that Archive_stream can ask it for a further buffer
       for each stream. */
    self->memory = arg;
    int code;
    Py_BEGIN_ALLOW_THREADS code = unlha_open_memory(self->handle, view.buf, (size_t)view.len);
    Py_END_ALLOW_THREADS if (code != UNLHA_OK) return fail(self, code);
    Py_RETURN_NONE;
}

static PyObject* Archive_open_write(Archive* self, PyObject* args) {
    PyObject* path = NULL;
    int mode;
    /* If mode fails to parse after path was converted, the argument parser calls the converter
       again to release path, so the early return leaks nothing. */
    if (!PyArg_ParseTuple(args, "O&i", PyUnicode_FSConverter, &path, &mode)) return NULL;
    int code;
    release_memory(self);
    Py_BEGIN_ALLOW_THREADS code = unlha_open_write(self->handle, PyBytes_AS_STRING(path), mode);
    Py_END_ALLOW_THREADS Py_DECREF(path);
    if (code != UNLHA_OK) return fail(self, code);
    Py_RETURN_NONE;
}

/* Returns None for a clean walk, else the tuple (code, message). It raises nothing for a damaged
   archive, because the entries before the damage are still usable. */
static PyObject* Archive_walk_result(Archive* self, PyObject* unused) {
    (void)unused;
    int code = unlha_walk_result(self->handle);
    if (code == UNLHA_OK) Py_RETURN_NONE;
    return Py_BuildValue("(is)", code, unlha_error_message(self->handle));
}

/* Every entry as a tuple, in the order of unlha/__init__.py's _FIELDS. */
static PyObject* Archive_entries(Archive* self, PyObject* unused) {
    (void)unused;
    size_t count = unlha_entry_count(self->handle);
    /* The list starts with empty slots. If building an entry fails, releasing the partly filled
       list is fine, as its deallocation skips NULL slots. */
    PyObject* list = PyList_New((Py_ssize_t)count);
    if (list == NULL) return NULL;
    for (size_t i = 0; i < count; ++i) {
        const unlha_entry* e = unlha_entry_at(self->handle, i);
        /* The format must match the arguments in type and order, since the compiler need not check
           it. The stored name uses y# and becomes bytes, as it may not be UTF-8; name and link
           target use s# and become str. Lengths are passed as Py_ssize_t, which PY_SSIZE_T_CLEAN
           requires for the # formats. All strings are copied, so the tuples outlive the engine's
           records. */
        PyObject* item = Py_BuildValue(
            "(ns#y#iiIis#KKsiiiiLiiIIK)", (Py_ssize_t)e->index, e->name, (Py_ssize_t)e->name_length,
            e->stored_name, (Py_ssize_t)e->stored_name_length, e->name_source, e->name_encoding,
            (unsigned)e->code_page, e->kind, e->link_target, (Py_ssize_t)e->link_target_length,
            (unsigned long long)e->original_size, (unsigned long long)e->packed_size, e->method,
            e->header_level, (int)e->os_id, e->has_crc, (int)e->crc, (long long)e->mtime,
            e->time_kind, e->has_mode, (unsigned)e->mode, (unsigned)e->flags,
            (unsigned long long)e->header_offset);
        if (item == NULL) {
            Py_DECREF(list);
            return NULL;
        }
        /* Takes over the reference to item, so item is not released here. */
        PyList_SET_ITEM(list, (Py_ssize_t)i, item);
    }
    return list;
}

/* A sequence of indices (or None) as a C array the caller frees with PyMem_Free. */
static int indices_of(PyObject* arg, size_t** indices, size_t* count) {
    *indices = NULL;
    *count = 0;
    /* Returns 1 with a NULL array and a count of 0; callers test for None themselves and pass
       NULL, which the engine reads as every entry. An empty sequence instead gives a non-NULL
       array with count 0, which keeps "none" apart from "all". */
    if (arg == Py_None) return 1;
    PyObject* seq = PySequence_Fast(arg, "indices must be a sequence of ints or None");
    if (seq == NULL) return 0;
    Py_ssize_t n = PySequence_Fast_GET_SIZE(seq);
    *indices = PyMem_Malloc(sizeof(size_t) * (size_t)(n > 0 ? n : 1));
    if (*indices == NULL) {
        Py_DECREF(seq);
        PyErr_NoMemory();
        return 0;
    }
    for (Py_ssize_t i = 0; i < n; ++i) {
        /* A negative number or one too large for size_t raises here. The value (size_t)-1 is also
           the error mark, so only a pending exception tells the two apart. */
        size_t v = PyLong_AsSize_t(PySequence_Fast_GET_ITEM(seq, i));
        if (v == (size_t)-1 && PyErr_Occurred()) {
            PyMem_Free(*indices);
            *indices = NULL;
            Py_DECREF(seq);
            return 0;
        }
        (*indices)[i] = v;
    }
    *count = (size_t)n;
    Py_DECREF(seq);
    return 1;
}

/* Decodes the chosen entries and checks them, writing nothing. The indices are copied into a C
   array first, because a Python list could not be read while the GIL is released. */
static PyObject* Archive_test(Archive* self, PyObject* arg) {
    size_t *indices, count;
    if (!indices_of(arg, &indices, &count)) return NULL;
    int code;
    Py_BEGIN_ALLOW_THREADS code = unlha_test(self->handle, arg == Py_None ? NULL : indices, count);
    /* Needs the GIL, so it comes after the macro. For None the pointer is NULL, which PyMem_Free
       ignores. */
    Py_END_ALLOW_THREADS PyMem_Free(indices);
    if (code != UNLHA_OK) return fail(self, code);
    Py_RETURN_NONE;
}

static PyObject* Archive_extract(Archive* self, PyObject* args) {
    PyObject *dest = NULL, *which;
    int existing;
    unsigned flags;
    if (!PyArg_ParseTuple(args, "O&OiI", PyUnicode_FSConverter, &dest, &which, &existing, &flags))
        return NULL;
    size_t *indices, count;
    /* From here on dest is a reference this method owns, so each way out has to release it. */
    if (!indices_of(which, &indices, &count)) {
        Py_DECREF(dest);
        return NULL;
    }
    int code;
    Py_BEGIN_ALLOW_THREADS code =
        unlha_extract(self->handle, PyBytes_AS_STRING(dest), which == Py_None ? NULL : indices,
                      count, existing, flags);
    Py_END_ALLOW_THREADS PyMem_Free(indices);
    Py_DECREF(dest);
    if (code != UNLHA_OK) return fail(self, code);
    Py_RETURN_NONE;
}

static PyObject* Archive_read_to_fd(Archive* self, PyObject* args) {
    /* Signed, so -1 parses without an error and becomes the largest size_t in the cast below;
       checking the range is left to the engine. */
    Py_ssize_t index;
    int fd;
    if (!PyArg_ParseTuple(args, "ni", &index, &fd)) return NULL;
    int code;
    Py_BEGIN_ALLOW_THREADS code = unlha_read_to_fd(self->handle, (size_t)index, fd);
    Py_END_ALLOW_THREADS if (code != UNLHA_OK) return fail(self, code);
    Py_RETURN_NONE;
}

/* Opens one entry as a Stream object. For an archive in memory the stream takes its own buffer, so
   it can go on reading after this Archive has opened something else or is gone. */
static PyObject* Archive_stream(Archive* self, PyObject* arg) {
    size_t index = PyLong_AsSize_t(arg);
    if (index == (size_t)-1 && PyErr_Occurred()) return NULL;
    unlha_stream* stream = NULL;
    int code = unlha_stream_open(self->handle, index, &stream);
    if (code != UNLHA_OK) return fail(self, code);
    /* PyObject_New does not zero the fields, so stream and has_view must be set before anything
       can release the object. Until s owns the stream, a failure has to close it by hand. */
    Stream* s = PyObject_New(Stream, &StreamType);
    if (s == NULL) {
        unlha_stream_close(stream);
        return NULL;
    }
    s->stream = stream;
    s->has_view = 0;
    if (self->memory != NULL) {
        if (PyObject_GetBuffer(self->memory, &s->view, PyBUF_SIMPLE) != 0) {
            /* Releasing s runs Stream_dealloc, which closes the stream; has_view is still 0, so it
               leaves the unfilled buffer alone. */
            Py_DECREF(s);
            return NULL;
        }
        s->has_view = 1;
    }
    return (PyObject*)s;
}

/* read(index) -> bytes: the whole data, read straight into the bytes object (sized by the header,
 * up to 64 MiB at first, grown as it fills: a header's claim alone allocates no more). */
static PyObject* Archive_read(Archive* self, PyObject* arg) {
    size_t index = PyLong_AsSize_t(arg);
    if (index == (size_t)-1 && PyErr_Occurred()) return NULL;
    const unlha_entry* entry = unlha_entry_at(self->handle, index);
    if (entry == NULL) return raise_code(UNLHA_NO_MATCH, "no such entry");
    /* Copied out of the record, which belongs to the handle. It serves only as a first guess: the
       length of the result is decided by what the stream delivers. */
    uint64_t expected = entry->original_size;
    Py_ssize_t room = (Py_ssize_t)(expected < ((uint64_t)1 << 26) ? expected : (uint64_t)1 << 26);
    unlha_stream* stream = NULL;
    int code = unlha_stream_open(self->handle, index, &stream);
    if (code != UNLHA_OK) return fail(self, code);
    /* The extra byte lets the end be seen without growing: for 10 bytes of data the buffer has 11,
       the first reads fill 10, and the next asks for 1 and gets 0. It also keeps the request above
       zero for an empty entry, as unlha_stream_read requires. */
    PyObject* data = PyBytes_FromStringAndSize(NULL, room + 1);
    Py_ssize_t used = 0;
    while (data != NULL) {
        /* Doubles the buffer once it is full, so the number of copies stays small: 64 MiB + 1
           becomes 128 MiB + 2. On failure _PyBytes_Resize releases the object, sets data to NULL
           and raises MemoryError, so the loop can simply end. */
        if (used == PyBytes_GET_SIZE(data) &&
            _PyBytes_Resize(&data, PyBytes_GET_SIZE(data) * 2) != 0)
            break;
        size_t got = 0;
        char* at = PyBytes_AS_STRING(data) + used;
        size_t size = (size_t)(PyBytes_GET_SIZE(data) - used);
        /* The bytes object can be written without the GIL because no other code has a reference to
           it yet. */
        Py_BEGIN_ALLOW_THREADS code = unlha_stream_read(stream, at, size, &got);
        Py_END_ALLOW_THREADS if (code != UNLHA_OK) {
            /* The message comes from the stream, since the handle's own message does not cover
               stream reads. What was decoded so far is dropped, so a caller never gets partial
               data. */
            raise_code(code, unlha_stream_error_message(stream));
            Py_CLEAR(data);
            break;
        }
        if (got == 0) {
            /* Cuts the object down to the bytes received, removing the spare room. */
            if (_PyBytes_Resize(&data, used) != 0) data = NULL;
            break;
        }
        used += (Py_ssize_t)got;
    }
    /* Reached on success and on every failure after the open, so the stream is closed once in each
       case. data is then the result, or NULL with an exception set. */
    Py_BEGIN_ALLOW_THREADS unlha_stream_close(stream);
    Py_END_ALLOW_THREADS return data;
}

static PyObject* Archive_add_path(Archive* self, PyObject* args) {
    PyObject *path = NULL, *name;
    int method;
    unsigned flags;
    if (!PyArg_ParseTuple(args, "O&OiI", PyUnicode_FSConverter, &path, &name, &method, &flags))
        return NULL;
    const char* arcname = NULL;
    /* The UTF-8 text is cached inside the str object, which the argument tuple keeps alive through
       the call, so it needs no release. None leaves arcname NULL, and the engine then derives the
       name from the path. */
    if (name != Py_None && (arcname = PyUnicode_AsUTF8(name)) == NULL) {
        Py_DECREF(path);
        return NULL;
    }
    int code;
    Py_BEGIN_ALLOW_THREADS code =
        unlha_add_path(self->handle, PyBytes_AS_STRING(path), arcname, method, flags);
    Py_END_ALLOW_THREADS Py_DECREF(path);
    if (code != UNLHA_OK) return fail(self, code);
    Py_RETURN_NONE;
}

static PyObject* Archive_add_bytes(Archive* self, PyObject* args) {
    const char* name;
    Py_buffer data;
    long long mtime;
    unsigned mode;
    int method;
    unsigned flags;
    /* The format y* holds the data's buffer until PyBuffer_Release, so a bytearray cannot be
       resized while the engine copies it without the GIL. The name is borrowed from its str and
       may not contain NUL characters. */
    if (!PyArg_ParseTuple(args, "sy*LIiI", &name, &data, &mtime, &mode, &method, &flags))
        return NULL;
    int code;
    Py_BEGIN_ALLOW_THREADS code =
        unlha_add_bytes(self->handle, name, data.buf, (size_t)data.len, mtime, mode, method, flags);
    Py_END_ALLOW_THREADS PyBuffer_Release(&data);
    if (code != UNLHA_OK) return fail(self, code);
    Py_RETURN_NONE;
}

static PyObject* Archive_add_folder(Archive* self, PyObject* args) {
    const char* name;
    long long mtime;
    unsigned mode;
    if (!PyArg_ParseTuple(args, "sLI", &name, &mtime, &mode)) return NULL;
    int code = unlha_add_folder(self->handle, name, mtime, mode);
    if (code != UNLHA_OK) return fail(self, code);
    Py_RETURN_NONE;
}

/* The index refers to the archive as it was opened, so earlier deletions still pending do not
   shift it. */
static PyObject* Archive_delete(Archive* self, PyObject* arg) {
    size_t index = PyLong_AsSize_t(arg);
    if (index == (size_t)-1 && PyErr_Occurred()) return NULL;
    int code = unlha_delete(self->handle, index);
    if (code != UNLHA_OK) return fail(self, code);
    Py_RETURN_NONE;
}

/* Runs the rewrite without the GIL; progress reports may come back through call_progress
   meanwhile. After a success the handle reads the new archive, so indices and entry tuples
   obtained earlier no longer apply. */
static PyObject* Archive_commit(Archive* self, PyObject* unused) {
    (void)unused;
    int code;
    Py_BEGIN_ALLOW_THREADS code = unlha_commit(self->handle);
    Py_END_ALLOW_THREADS if (code != UNLHA_OK) return fail(self, code);
    Py_RETURN_NONE;
}

static PyObject* Archive_abandon(Archive* self, PyObject* unused) {
    (void)unused;
    unlha_abandon(self->handle);
    Py_RETURN_NONE;
}

/* The calling convention must fit each function: METH_O passes the argument itself, METH_VARARGS a
   tuple to parse, METH_NOARGS a NULL second parameter. The casts are needed because the functions
   take Archive* as self. */
static PyMethodDef Archive_methods[] = {
    {"open_path", (PyCFunction)Archive_open_path, METH_O, NULL},
    {"open_fd", (PyCFunction)Archive_open_fd, METH_O, NULL},
    {"open_memory", (PyCFunction)Archive_open_memory, METH_O, NULL},
    {"open_write", (PyCFunction)Archive_open_write, METH_VARARGS, NULL},
    {"walk_result", (PyCFunction)Archive_walk_result, METH_NOARGS, NULL},
    {"entries", (PyCFunction)Archive_entries, METH_NOARGS, NULL},
    {"test", (PyCFunction)Archive_test, METH_O, NULL},
    {"extract", (PyCFunction)Archive_extract, METH_VARARGS, NULL},
    {"read_to_fd", (PyCFunction)Archive_read_to_fd, METH_VARARGS, NULL},
    {"stream", (PyCFunction)Archive_stream, METH_O, NULL},
    {"read", (PyCFunction)Archive_read, METH_O, NULL},
    {"add_path", (PyCFunction)Archive_add_path, METH_VARARGS, NULL},
    {"add_bytes", (PyCFunction)Archive_add_bytes, METH_VARARGS, NULL},
    {"add_folder", (PyCFunction)Archive_add_folder, METH_VARARGS, NULL},
    {"delete", (PyCFunction)Archive_delete, METH_O, NULL},
    {"commit", (PyCFunction)Archive_commit, METH_NOARGS, NULL},
    {"abandon", (PyCFunction)Archive_abandon, METH_NOARGS, NULL},
    {"set_progress", (PyCFunction)Archive_set_progress, METH_O, NULL},
    {"set_threads", (PyCFunction)Archive_set_threads, METH_O, NULL},
    {NULL, NULL, 0, NULL}};

/* PyType_GenericNew returns zeroed memory, on which Archive_init and release_memory rely. Without
   Py_TPFLAGS_BASETYPE the type cannot be subclassed in Python. */
static PyTypeObject ArchiveType = {
    PyVarObject_HEAD_INIT(NULL, 0).tp_name = "unlha._unlha.Archive",
    .tp_basicsize = sizeof(Archive),
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_new = PyType_GenericNew,
    .tp_init = (initproc)Archive_init,
    .tp_dealloc = (destructor)Archive_dealloc,
    .tp_methods = Archive_methods,
};

/* ---- Stream --------------------------------------------------------------------------- */

static void Stream_dealloc(Stream* self) {
    /* The stream is closed before the buffer goes, because it may still refer to those bytes.
       PyObject_Free is the counterpart of the PyObject_New in Archive_stream. */
    unlha_stream_close(self->stream);
    if (self->has_view) PyBuffer_Release(&self->view);
    PyObject_Free(self);
}

/* readinto(buffer) -> bytes given, 0 at the end. */
static PyObject* Stream_readinto(Stream* self, PyObject* arg) {
    if (self->stream == NULL) {
        PyErr_SetString(PyExc_ValueError, "read from a closed stream");
        return NULL;
    }
    Py_buffer view;
    /* Asks for a writable buffer, so a bytes object is refused with an exception. The buffer stays
       held during the read, which prevents a bytearray from moving while the engine writes into
       it. */
    if (PyObject_GetBuffer(arg, &view, PyBUF_WRITABLE) != 0) return NULL;
    size_t got = 0;
    int code;
    Py_BEGIN_ALLOW_THREADS code = unlha_stream_read(self->stream, view.buf, (size_t)view.len, &got);
    Py_END_ALLOW_THREADS PyBuffer_Release(&view);
    /* A failed stream repeats its code on later reads, so reading on after an exception raises
       again and does not look like the end of the data. */
    if (code != UNLHA_OK) return raise_code(code, unlha_stream_error_message(self->stream));
    return PyLong_FromSize_t(got);
}

static PyObject* Stream_close(Stream* self, PyObject* unused) {
    (void)unused;
    unlha_stream* stream = self->stream;
    /* Cleared while the GIL is still held, so a thread that runs during the close already finds
       the stream closed. The buffer of an archive in memory is kept until the object itself is
       deallocated. */
    self->stream = NULL;
    Py_BEGIN_ALLOW_THREADS unlha_stream_close(stream);
    Py_END_ALLOW_THREADS Py_RETURN_NONE;
}

static PyMethodDef Stream_methods[] = {{"readinto", (PyCFunction)Stream_readinto, METH_O, NULL},
                                       {"close", (PyCFunction)Stream_close, METH_NOARGS, NULL},
                                       {NULL, NULL, 0, NULL}};

/* There is no tp_new, and a static type based directly on object does not inherit one, so Python
   code cannot create a Stream by calling the type. */
static PyTypeObject StreamType = {
    PyVarObject_HEAD_INIT(NULL, 0).tp_name = "unlha._unlha.Stream",
    .tp_basicsize = sizeof(Stream),
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_dealloc = (destructor)Stream_dealloc,
    .tp_methods = Stream_methods,
};

/* ---- Module --------------------------------------------------------------------------- */

static PyObject* set_errors(PyObject* module, PyObject* args) {
    (void)module;
    PyObject *base, *classes;
    if (!PyArg_ParseTuple(args, "OO!", &base, &PyDict_Type, &classes)) return NULL;
    /* Parsed arguments are borrowed, so each gets a reference before it replaces the old global.
       This order also holds when the same object is set again. */
    Py_INCREF(base);
    Py_XSETREF(g_error_base, base);
    Py_INCREF(classes);
    Py_XSETREF(g_error_classes, classes);
    Py_RETURN_NONE;
}

static PyObject* result_text(PyObject* module, PyObject* arg) {
    (void)module;
    long code = PyLong_AsLong(arg);
    if (code == -1 && PyErr_Occurred()) return NULL;
    return PyUnicode_FromString(unlha_result_text((int)code));
}

static PyMethodDef module_methods[] = {{"_set_errors", set_errors, METH_VARARGS, NULL},
                                       {"result_text", result_text, METH_O, NULL},
                                       {NULL, NULL, 0, NULL}};

/* An m_size of -1 says that the module keeps its state in globals, here the error classes, and so
   does not support several sub-interpreters. */
static struct PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    .m_name = "unlha._unlha",
    .m_size = -1,
    .m_methods = module_methods,
};

PyMODINIT_FUNC PyInit__unlha(void) {
    /* Both types must be ready before an object of either is made. Stream is not added to the
       module, since its objects come only from Archive.stream(). */
    if (PyType_Ready(&ArchiveType) < 0 || PyType_Ready(&StreamType) < 0) return NULL;
    PyObject* m = PyModule_Create(&module_def);
    if (m == NULL) return NULL;
    /* PyModule_AddObject takes over a reference only when it succeeds, so one is added first and
       given back by hand on failure. */
    Py_INCREF(&ArchiveType);
    if (PyModule_AddObject(m, "Archive", (PyObject*)&ArchiveType) < 0) {
        Py_DECREF(&ArchiveType);
        Py_DECREF(m);
        return NULL;
    }
    if (PyModule_AddStringConstant(m, "library_version", unlha_version_string()) < 0) {
        Py_DECREF(m);
        return NULL;
    }
    return m;
}
