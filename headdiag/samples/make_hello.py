#!/usr/bin/env python3
"""Writes hello.vmd, a compiled R740Test program, field by field with
Python's struct module, apart from the program's own writer. The program:

    TITLE := "Hello";
    PRINT("Hello from R740Test");
    PRINT(6 * 7, 1.5);
"""
import struct
import sys

DBL, STRING_CONST, INT, DEST = 321, 325, 335, 345
LITERAL, MULT, TAB, NL, PRINT, SET_OUTPUT = 4, 5, 15, 16, 17, 41
START = 0x1000
BLOCK = 9828  # the dictionary block of the catalogue (614 nodes)

code = [
    (SET_OUTPUT, DEST, struct.pack("<iI", 0, 0)),
    (LITERAL, STRING_CONST, struct.pack("<II", 1, 0)),
    (PRINT, 0, bytes(8)),
    (NL, 0, bytes(8)),
    (SET_OUTPUT, DEST, struct.pack("<iI", 0, 0)),
    (LITERAL, INT, struct.pack("<iI", 6, 0)),
    (LITERAL, INT, struct.pack("<iI", 7, 0)),
    (MULT, 0, bytes(8)),
    (PRINT, 0, bytes(8)),
    (TAB, 0, bytes(8)),
    (LITERAL, DBL, struct.pack("<d", 1.5)),
    (PRINT, 0, bytes(8)),
    (NL, 0, bytes(8)),
]


def text(data, width):
    raw = data.encode() + b"\0"
    return struct.pack("<H" if width == 2 else "<B", len(raw)) + raw


out = b"R740vmd\0" + bytes([12]) + b"Version 1.1\0"
out += struct.pack("<II", START, START + BLOCK) + text("Hello", 1)
out += struct.pack("<I", len(code))
for line, (op, kind, operand) in enumerate(code, 1):
    flags = 7 if kind == STRING_CONST else 6
    out += struct.pack("<IIIIIIII", 0, op + 1, flags, 1, line, 0, kind, 0) + operand
out += b"".join(struct.pack("<I", (34 if i == 66 else i) + 1) for i in range(88))
out += struct.pack("<I", 0)
out += struct.pack("<I", 1) + text("hello.vms", 2) + struct.pack("<I", 0)
out += struct.pack("<I", 0)  # variables
out += struct.pack("<I", 0)  # constants
out += struct.pack("<I", 1) + text("Hello from R740Test", 2) + struct.pack("<I", 0)
out += struct.pack("<I", 0)  # functions
with open(sys.argv[1] if len(sys.argv) > 1 else "hello.vmd", "wb") as f:
    f.write(out)
