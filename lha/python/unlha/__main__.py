"""python3 -m unlha -l|-t|-e|-c: a command-line interface like python3 -m zipfile's."""

import argparse
import os
import sys

from . import Error, LhaFile


def main(args=None):
    parser = argparse.ArgumentParser(prog="python3 -m unlha",
                                     description="A simple command-line interface for unlha.")
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("-l", "--list", metavar="<lhafile>", help="Show listing of an lhafile")
    group.add_argument("-e", "--extract", nargs=2, metavar=("<lhafile>", "<output_dir>"),
                       help="Extract lhafile into target dir")
    group.add_argument("-c", "--create", nargs="+", metavar=("<name>", "<file>"),
                       help="Create lhafile from sources")
    group.add_argument("-t", "--test", metavar="<lhafile>", help="Test if an lhafile is valid")
    options = parser.parse_args(args)
    try:
        if options.test is not None:
            with LhaFile(options.test) as archive:
                bad = archive.testlzh()
            if bad:
                print("The following entry in the lhafile is corrupt: %r" % bad)
                return 1
            print("Done testing")
        elif options.list is not None:
            with LhaFile(options.list) as archive:
                print("%-46s %19s %12s" % ("File Name", "Modified    ", "Size"))
                for info in archive.infolist():
                    when = "%d-%02d-%02d %02d:%02d:%02d" % info.date_time
                    print("%-46s %s %12d" % (info.filename, when, info.file_size))
        elif options.extract is not None:
            source, target = options.extract
            with LhaFile(source) as archive:
                archive.extractall(target)
        else:
            name, *sources = options.create
            if not sources:
                parser.error("-c needs the archive and at least one file")
            with LhaFile(name, "w") as archive:
                for path in sources:
                    # As python3 -m zipfile: names relative to each source's folder.
                    archive.write(path, os.path.basename(os.path.normpath(path)) or None)
    except Error as error:
        print("unlha: %s" % error, file=sys.stderr)
        return error.code
    return 0


if __name__ == "__main__":
    sys.exit(main())
