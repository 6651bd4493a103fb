"""Bytes of the data base files, written directly: MBF singles, 16-bit
integers, and the .NDX (20-byte), .LSF (8-byte) and .NOD (10-byte) records.

Kept apart from the program's own code on purpose: the harness must not
share a fault with what it checks.
"""

import struct

COORDINATE_RECORD = 8
NODE_RECORD = 10
FIRST_POSITION_RECORD = 6  # records 1-5 of the .LSF hold the title and corners


def single(value):
    """The value rounded to IEEE single precision, as a Python float."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def mbf(value):
    """Four bytes of an MBF single: fraction 7-0, 15-8, sign with 22-16,
    exponent. Zeros and subnormals are four zero bytes; a magnitude of 2^127
    or more has no MBF form and is refused."""
    bits = struct.unpack("<I", struct.pack("<f", value))[0]
    exponent = (bits >> 23) & 0xFF
    if exponent == 0:
        return b"\0\0\0\0"
    if exponent >= 254:
        raise ValueError("no MBF single for %r" % value)
    word = (bits & 0x7FFFFF) | ((bits >> 8) & 0x800000) | ((exponent + 2) << 24)
    return struct.pack("<I", word)


def mbf_value(data):
    """The value of four MBF bytes; exponent bytes 0, 1 and 2 read as +0.0."""
    word = struct.unpack("<I", bytes(data))[0]
    exponent = word >> 24
    if exponent <= 2:
        return 0.0
    sign = (word << 8) & 0x80000000
    bits = sign | ((exponent - 2) << 23) | (word & 0x7FFFFF)
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def fixed16(value):
    return struct.pack("<h", value)


def _self_check():
    # The well-known encodings; a harness with a wrong encoder would test
    # little more than garbage in both binaries.
    known = {1.0: "00000081", -1.0: "00008081", 5.0: "00002083", 0.5: "00000080", 100.0: "00004887"}
    for value, text in known.items():
        assert mbf(value).hex() == text, (value, mbf(value).hex())
        assert mbf_value(mbf(value)) == value
    assert mbf(-0.0) == b"\0\0\0\0"
    assert mbf_value(bytes.fromhex("12345602")) == 0.0


_self_check()


class DataBaseFiles:
    """The three files of one data base, built record by record.

    Every field is kept as its four stored bytes, so damage can be laid on
    byte by byte after the sound content is in place."""

    def __init__(self, title=b"TESTMAP "):
        self.header = [mbf(0.0), mbf(5.0), mbf(5.0)]
        self.header_tail = b"\0" * 8
        self.title = title
        self.corners = [(mbf(0.0), mbf(0.0))] * 4
        self.entries = []  # [firstRecord, lastRecord, code, valueA, valueB] as bytes
        self.positions = {}  # record number -> 8 bytes
        self.last_used = 5

    def add_entry(self, code, points, value_a=0.0, value_b=0.0):
        """Appends an entry and its positions packed after the last used record."""
        first = self.last_used + 1
        for offset, (x, y) in enumerate(points):
            self.positions[first + offset] = mbf(x) + mbf(y)
        self.last_used += len(points)
        self.entries.append([mbf(first), mbf(first + len(points) - 1), mbf(code), mbf(value_a), mbf(value_b)])

    def set_header(self, entry_count=None, second_value=5.0, last_used=None):
        count = len(self.entries) if entry_count is None else entry_count
        used = self.last_used if last_used is None else last_used
        self.header = [mbf(count), mbf(second_value), mbf(used)]

    def index_bytes(self):
        record1 = b"".join(self.header) + self.header_tail
        return record1 + b"".join(b"".join(fields) for fields in self.entries)

    def coordinate_bytes(self):
        title = (self.title + b"\0" * 8)[:8]
        head = title + b"".join(x + y for x, y in self.corners)
        if not self.positions:
            return head
        last = max(self.positions)
        body = bytearray(COORDINATE_RECORD * (last - 5))
        for record, data in self.positions.items():
            at = COORDINATE_RECORD * (record - FIRST_POSITION_RECORD)
            body[at:at + COORDINATE_RECORD] = data
        return head + bytes(body)


def node_file_bytes(count, nodes):
    """Record 1 holds the count and eight blanks; node k is record k + 1."""
    data = bytearray(fixed16(count) + b" " * 8)
    for x, y, ends in nodes:
        data += mbf(x) + mbf(y) + fixed16(ends)
    return bytes(data)


def line_or_polygon(code):
    return 1 <= code <= 99 or 400 <= code <= 499 or 600 <= code <= 699


def built_nodes(entries):
    """The nodes the program's node-table builder finds for packed entries
    given as (code, points): every end of line-work and polygon boundaries,
    first end before last, counted at the first node with equal x and y."""
    order = []
    counts = {}
    for code, points in entries:
        if not line_or_polygon(single(code)):
            continue
        if not points:
            continue
        for x, y in (points[0], points[-1]):
            key = (single(x), single(y))  # +0 and -0 share a key, as they match
            if key not in counts:
                counts[key] = 0
                order.append(key)
            counts[key] += 1
    return [(x, y, counts[(x, y)]) for x, y in order]
