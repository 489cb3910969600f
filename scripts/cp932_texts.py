#!/usr/bin/env python3
"""Turns a table of the program's Japanese texts (UTF-8, one "name<TAB>text"
per line, '#' comments) into a header of code page 932 byte strings, so that
portable code carries the exact bytes its files and peers use whatever the
compiler's execution character set is."""
import sys


def escape(data: bytes) -> str:
    out = []
    for byte in data:
        if byte in (0x22, 0x5C):
            out.append('\\' + chr(byte))
        elif 0x20 <= byte < 0x7F:
            out.append(chr(byte))
        else:
            out.append('\\%03o' % byte)   # octal: never swallows a following digit or letter
    return ''.join(out)


def ibm_extensions() -> dict:
    """Code page 932 holds some characters twice: as NEC-selected IBM
    extensions (lead bytes 0xED, 0xEE) and as IBM extensions (0xFA..0xFC).
    Windows writes the IBM form; Python's codec the NEC form."""
    table = {}
    for lead in range(0xFA, 0xFD):
        for trail in range(0x40, 0xFD):
            try:
                char = bytes((lead, trail)).decode('cp932')
            except UnicodeDecodeError:
                continue
            table.setdefault(char, bytes((lead, trail)))
    return table


IBM_EXTENSIONS = ibm_extensions()


def encode_like_windows(text: str) -> bytes:
    out = bytearray()
    for char in text:
        data = char.encode('cp932')
        if data[0] in (0xED, 0xEE) and char in IBM_EXTENSIONS:
            data = IBM_EXTENSIONS[char]
        out += data
    return bytes(out)


ESCAPES = {'n': '\n', 'r': '\r', 't': '\t'}
FOLDER_CHARS = frozenset('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-')
FILE_CHARS = FOLDER_CHARS | frozenset('.%~')
OPENERS = frozenset('(["\'\u300c\uff08')


def starts_folder(text: str, at: int, kept: set) -> bool:
    """Whether the run of folder-name characters that ends at `at` stands
    alone: at the start, after a space, a non-ASCII character, an opening
    bracket or quote, or a backslash kept as a separator. After '%' it is a
    printf conversion ("%s\\t"), after an escape's letter no name at all."""
    if at == 0 or text[at - 1] not in FOLDER_CHARS:
        return False
    start = at
    while start > 0 and text[start - 1] in FOLDER_CHARS:
        start -= 1
    if start == 0:
        return True
    before = text[start - 1]
    return before.isspace() or ord(before) > 0x7F or before in OPENERS or (before == '\\' and start - 1 in kept)


def unescape(text: str) -> str:
    """\\n, \\r and \\t become LF, CR and TAB, except inside a path such as
    BACKUP\\tline01.dat, where the backslash is the folder separator: a
    folder name standing alone before it and a file name after it."""
    out, kept, at = [], set(), 0
    while at < len(text):
        char = text[at]
        if char == '\\' and at + 1 < len(text) and text[at + 1] in ESCAPES:
            in_path = starts_folder(text, at, kept) and at + 2 < len(text) and text[at + 2] in FILE_CHARS
            if not in_path:
                out.append(ESCAPES[text[at + 1]])
                at += 2
                continue
        if char == '\\':
            kept.add(at)
        out.append(char)
        at += 1
    return ''.join(out)


def main(source: str, target: str) -> int:
    lines = []
    with open(source, encoding='utf-8') as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip('\n')
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            name, sep, text = line.partition('\t')
            if not sep or not name.isidentifier():
                sys.stderr.write(f'{source}:{number}: expected "name<TAB>text"\n')
                return 1
            text = unescape(text)
            data = encode_like_windows(text)
            lines.append(f'// {text!r}')
            lines.append(f'inline constexpr char {name}[] = "{escape(data)}";')
    with open(target, 'w', encoding='utf-8') as header:
        header.write('// Generated from ' + source.rsplit('/', 1)[-1] + '; edit that table, not this file.\n')
        header.write('#pragma once\n\n')
        header.write('\n'.join(lines) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
