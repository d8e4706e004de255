#!/usr/bin/python3
"""Sets the dates in an .msi's summary information to one given time.

wixl (msitools 0.101) writes the time of the build as the package's
"Created" and "Last Saved" dates (summary properties 12 and 13, and 11,
"Last Printed", where it is there) and takes no SOURCE_DATE_EPOCH, so two
builds of one commit would differ in those bytes alone. Here they become
the time given, as FILETIMEs (100 ns since 1601-01-01, UTC).

    msi-dates.py PACKAGE.msi SECONDS_SINCE_1970

Only the eight bytes of each date change: the stream is read as a property
set, each date found at its own offset, and written back at the same length
into the compound file (olefile's write_stream), so that no other byte of
the package moves. Anything not as expected (no summary stream, a date that
is not a FILETIME) stops with an error and leaves the file as it was.
"""

import struct
import sys

import olefile

STREAM = "\x05SummaryInformation"
DATES = (11, 12, 13)  # PID_LASTPRINTED, PID_CREATE_DTM, PID_LASTSAVE_DTM
VT_FILETIME = 64
EPOCH_1601 = 11644473600  # seconds from 1601-01-01 to 1970-01-01


def set_dates(data, filetime):
    data = bytearray(data)
    # The property set's header, then the first section's offset after its
    # format id (MS-OLEPS 2.21).
    byte_order, _, _, _, sections = struct.unpack_from("<HHI16sI", data, 0)
    if byte_order != 0xFFFE or sections < 1:
        raise ValueError("not a property set")
    (section,) = struct.unpack_from("<I", data, 28 + 16)
    _, count = struct.unpack_from("<II", data, section)
    changed = []
    for i in range(count):
        pid, offset = struct.unpack_from("<II", data, section + 8 + 8 * i)
        if pid not in DATES:
            continue
        at = section + offset
        (vtype,) = struct.unpack_from("<I", data, at)
        if vtype != VT_FILETIME:
            raise ValueError(f"property {pid} is of type {vtype}, not a FILETIME")
        struct.pack_into("<Q", data, at + 4, filetime)
        changed.append(pid)
    return bytes(data), changed


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: msi-dates.py PACKAGE.msi SECONDS_SINCE_1970")
    path, seconds = sys.argv[1], int(sys.argv[2])
    filetime = (seconds + EPOCH_1601) * 10_000_000
    with olefile.OleFileIO(path, write_mode=True) as ole:
        if not ole.exists(STREAM):
            sys.exit(f"{path}: no summary information")
        data, changed = set_dates(ole.openstream(STREAM).read(), filetime)
        if not changed:
            sys.exit(f"{path}: no dates in the summary information")
        ole.write_stream(STREAM, data)


if __name__ == "__main__":
    main()
