"""A small reader of Clipper NTX index files, after the published layout.

Header page (1024 bytes), little-endian:
  0  u16 signature (6)        2  u16 version counter
  4  u32 root page offset     8  u32 next free page offset
  12 u16 item size (key + 8)  14 u16 key length
  16 u16 decimals             18 u16 most items per page
  20 u16 half page            22 key expression, zero-ended (256 bytes)
  278 u8 unique flag
Pages (1024 bytes): u16 item count, then a u16 offset per item slot (one
more than the count is used); an item at its offset is u32 left page,
u32 record number, key bytes.  The slot after the last item holds only the
page right of every key.

    python3 ntxwalk.py FILE.NTX     prints the header and every key in order
"""
import struct
import sys

PAGE = 1024


class NtxError(Exception):
    pass


def read_header(data):
    if len(data) < PAGE:
        raise NtxError("shorter than a header page")
    sig, version, root, free, item_size, key_len, decimals, max_items, half = struct.unpack_from(
        "<HHIIHHHHH", data, 0)
    expr = data[22:22 + 256].split(b"\0", 1)[0].decode("latin-1")
    return {
        "signature": sig,
        "version": version,
        "root": root,
        "free": free,
        "item_size": item_size,
        "key_length": key_len,
        "decimals": decimals,
        "max_items": max_items,
        "half_page": half,
        "expression": expr,
        "unique": data[278] != 0,
    }


def walk(data):
    """The (key bytes, record number) pairs in index order."""
    h = read_header(data)
    if h["item_size"] != h["key_length"] + 8:
        raise NtxError("item size is not key length + 8")
    out = []
    seen = set()

    def visit(page, depth):
        if depth > 64:
            raise NtxError("tree too deep")
        if page in seen or page % PAGE or page < PAGE or page + PAGE > len(data):
            raise NtxError("bad page offset %d" % page)
        seen.add(page)
        (count,) = struct.unpack_from("<H", data, page)
        if count > h["max_items"]:
            raise NtxError("page %d holds %d items, more than %d" % (page, count, h["max_items"]))
        for i in range(count + 1):
            (off,) = struct.unpack_from("<H", data, page + 2 + 2 * i)
            left, = struct.unpack_from("<I", data, page + off)
            if left:
                visit(left, depth + 1)
            if i == count:
                break
            (recno,) = struct.unpack_from("<I", data, page + off + 4)
            key = data[page + off + 8:page + off + 8 + h["key_length"]]
            out.append((key, recno))

    visit(h["root"], 0)
    return out


def main(argv):
    for name in argv[1:]:
        with open(name, "rb") as f:
            data = f.read()
        h = read_header(data)
        print(name, h)
        for key, recno in walk(data):
            print("%6d %r" % (recno, key.decode("latin-1")))


if __name__ == "__main__":
    main(sys.argv)
