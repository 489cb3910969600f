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


def unescape(text: str) -> str:
    return text.replace('\\n', '\n').replace('\\r', '\r').replace('\\t', '\t')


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
