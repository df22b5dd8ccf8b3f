#!/usr/bin/env python3
"""Generates the C++ tables of the head message catalogue from catalogue.txt.

usage: gen_catalogue.py catalogue.txt catalogue_data.cpp

Any line the script cannot read stops the build with the line's number, so a
slip in the data file never turns silently into a wrong table.
"""
import re
import sys

ACTIONS = ["SendHeadMessage", "SendAndWait", "ApplyFrequencyTracking", "SetCalFrequency",
           "SetAutoSendPeriod", "SetWriteLength", "SetTrackingMode", "SetHandshakeMode",
           "OpenLink", "SetModemLines", "RunMessageScript", "SendUserMessage"]
REPLY_HANDLERS = {"MAPAGCErrIn": "ResetMapErrorReporting"}
PREFIXES = {"$", "-"}  # every other quoted text of a number is a suffix
INT32_MIN, UINT32_MAX = -(1 << 31), (1 << 32) - 1


class Fail(Exception):
    pass


def int32(v):
    v &= UINT32_MAX
    return v - (1 << 32) if v >= (1 << 31) else v


def c_int(v):
    v = int32(v)
    return "(-2147483647 - 1)" if v == INT32_MIN else str(v)


def c_text(s):
    if s is None:
        return "nullptr"
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def strip_meaning(text):
    """Splits 'type ... (meaning (nested))' into the type and the meaning."""
    text = text.strip()
    if not text.endswith(")"):
        return text, None
    depth = 0
    for i in range(len(text) - 1, -1, -1):
        if text[i] == ")":
            depth += 1
        elif text[i] == "(":
            depth -= 1
            if depth == 0:
                return text[:i].strip(), text[i + 1:-1]
    raise Fail("unbalanced parentheses")


def parse_type(text, tables):
    """Returns (type fields, action, act flag) for one value's type text."""
    action = None
    m = re.search(r"\[`(\w+)`\]", text)
    if m:
        action = m.group(1)
        if action not in ACTIONS:
            raise Fail("unknown action " + action)
        text = (text[:m.start()] + text[m.end():]).strip()
    tokens = re.findall(r'"[^"]*"|\S+', text)
    t = dict(min=0, max=0, offset=0, raw=(16, 4, 2), radix=10, width=0, sep=0, point=0,
             prefix=None, suffix=None, clamp=None, get=None, set=None, format=None,
             parse=None, names=None)
    act = "act" in tokens
    tokens = [x for x in tokens if x != "act"]
    if tokens[0] in ("digit/byte", "octal/byte", "nibble/byte"):
        tokens = tokens[1:3] + tokens[:1] + tokens[3:]
    head = tokens[0]
    if head in ("u", "s"):
        lo, hi = tokens[1].split("..")
        t.update(min=int(lo), max=int(hi), get="GetPacked", clamp="ClampInt",
                 set="SetPackedAndAct" if act else "SetPacked",
                 format="FormatUnsigned" if head == "u" else "FormatSigned", parse="ParseNumber")
        for tok in tokens[2:]:
            if tok == "digit/byte":
                t["raw"] = (10, 4, 1)
            elif tok == "octal/byte":
                t["raw"] = (8, 3, 1)
            elif tok == "nibble/byte":
                t["raw"] = (16, 4, 1)
            elif re.fullmatch(r"[dho]\d+(\.\d+)?", tok):
                t["radix"] = {"d": 10, "h": 16, "o": 8}[tok[0]]
                width, _, point = tok[1:].partition(".")
                t["width"], t["point"] = int(width), int(point or 0)
            elif tok.startswith('"'):
                key = "prefix" if tok[1:-1] in PREFIXES else "suffix"
                if t[key] is not None:
                    raise Fail("two %ses" % key)
                t[key] = tok[1:-1]
            elif re.fullmatch(r"\+\d+", tok):
                t["offset"] = int(tok[1:])
            elif tok in ("c16", "c8", "cu"):
                t["clamp"] = {"c16": "ClampShort", "c8": "ClampChar", "cu": "ClampUnsigned"}[tok]
            else:
                raise Fail("unknown number token " + tok)
        if t["width"] == 0:
            raise Fail("a number without its display")
    elif head in ("enum", "flag"):
        name = tokens[1].strip("`")
        if name not in tables:
            raise Fail("unknown name table " + name)
        values = [v for _, v in tables[name]]
        t.update(min=min(values), max=max(values), names=name, clamp="ClampInt",
                 format="FormatEnum", parse="ParseEnum")
        if head == "enum":
            t.update(get="GetPacked", set="SetPackedAndAct" if act else "SetPacked")
        else:
            t.update(get="GetBitField", set="SetBitField")
        for tok in tokens[2:]:
            if tok == "sparse":
                t["clamp"] = "ClampSparseEnum"
            elif tok == "c8":
                t["clamp"] = "ClampChar"
            else:
                raise Fail("unknown name token " + tok)
    elif text == "mobile power level":
        t.update(min=0, max=31, get="GetPacked", set="SetPacked", clamp="ClampMobilePower",
                 format="FormatMobilePower", parse="ParseMobilePower")
    elif text == "mobile power class":
        t.update(min=0, max=4, get="GetPacked", set="SetPacked", clamp="ClampPowerClass",
                 format="FormatPowerClass", parse="ParsePowerClass")
    elif text == "digits":
        t.update(raw=(10, 4, 1), format="FormatDigits", parse="ParseDigits")
    elif text == "hex bytes":
        t.update(raw=(16, 4, 2), radix=16, sep=1, prefix="$", format="FormatDigits",
                 parse="ParseDigits")
    elif text in ("raw bytes", "raw digit bytes"):
        t.update(raw=(10, 4, 1) if "digit" in text else (16, 4, 2), format="NoText")
    elif text == "text":
        t.update(format="FormatText", parse="TextLength")
    else:
        raise Fail("unknown type " + text)
    return t, action, act


MESSAGE = re.compile(r"- `(\w+)` (local|[A-Z]{2})( \(receives\))?, length (\d+), "
                     r"buffer (\d+)(?: \((.*?)\))?: (.*)$")
VALUE = re.compile(r"`(\w+)` at (\d+)(?::(\d+)|&([0-9A-F]{2}))? (.*)$")


def parse_message(line, tables):
    m = MESSAGE.match(line)
    if not m:
        raise Fail("not a message line")
    name, letters, receives, length, buffer, note, rest = m.groups()
    msg = dict(name=name, letters=None if letters == "local" else letters,
               receives=bool(receives), length=int(length), buffer=int(buffer),
               handler=REPLY_HANDLERS.get(name) if note and "reply handler" in note else None,
               values=[])
    if note and "reply handler" in note and msg["handler"] is None:
        raise Fail("a reply handler without a function")
    if rest == "no values":
        return msg
    for part in re.split(r"; (?=`\w+` at )", rest):
        vm = VALUE.match(part)
        if not vm:
            raise Fail("not a value: " + part)
        vname, pos, count, mask, tail = vm.groups()
        typetext, _meaning = strip_meaning(tail)
        t, action, act = parse_type(typetext, tables)
        if mask:
            if not t["get"] == "GetBitField":
                raise Fail("a mask on a value that is not a flag")
            span = int(mask, 16)
        else:
            if t["get"] == "GetBitField":
                raise Fail("a flag without its mask")
            span = int(count or 1)
        msg["values"].append(dict(name=vname, pos=int(pos), count=span, type=t,
                                  action=action))
    return msg


TABLE = re.compile(r"- `(\w+)`: (.*)$")


def parse_table(line):
    m = TABLE.match(line)
    if not m:
        raise Fail("not a name table line")
    entries = re.findall(r'"([^"]*)" (-?\d+)(?:, |$)', m.group(2))
    rebuilt = ", ".join('"%s" %s' % e for e in entries)
    if rebuilt != m.group(2):
        raise Fail("name table entries do not read back")
    return m.group(1), [(n, int(v)) for n, v in entries]


def read_sections(path):
    sections, current = {}, None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            m = re.fullmatch(r"\[(.+)\]", line)
            if m:
                current = sections.setdefault(m.group(1), [])
            elif current is None:
                raise Fail("line %d: outside a section" % number)
            else:
                current.append((number, line))
    return sections


def pack(value, t, count):
    """The body bytes of a packed number, as the set method stores them."""
    radix, bits, per_byte = t["raw"]
    v = (value + t["offset"]) & UINT32_MAX
    out = []
    for _ in range(count):
        byte = 0
        for k in range(per_byte):
            byte |= (v % radix) << (k * bits)
            v //= radix
        out.insert(0, byte)
    return out


def starting_bodies(sections, messages):
    by_name = {m["name"]: m for m in messages}
    starts = {}
    for number, line in sections.get("starting contents", []):
        m = re.match(r"- `(\w+)`: (.*)$", line)
        if not m:
            continue  # prose lines such as "Every other body starts as zero bytes"
        msg = by_name.get(m.group(1))
        if msg is None:
            raise Fail("line %d: unknown message" % number)
        body = [0] * max(msg["length"], msg["buffer"])
        text = re.sub(r"\([^)]*\)", "", m.group(2))
        length = msg["length"]
        bm = re.match(r"body bytes ((?:[0-9A-F]{2} ?)+),\s*length (\d+)", text)
        if bm:
            raw = [int(x, 16) for x in bm.group(1).split()]
            body[:len(raw)] = raw
            length = int(bm.group(2))
        elif re.fullmatch(r"\s*-?\d+\s*\.?\s*", text):
            v = msg["values"][0]
            body[v["pos"]:v["pos"] + v["count"]] = pack(int(text.strip(" .")), v["type"],
                                                        v["count"])
        else:
            for vname, value in re.findall(r"(\w+) (-?\d+)", text):
                v = next((x for x in msg["values"] if x["name"] == vname), None)
                if v is None:
                    raise Fail("line %d: unknown value %s" % (number, vname))
                body[v["pos"]:v["pos"] + v["count"]] = pack(int(value), v["type"], v["count"])
        starts[msg["name"]] = (length, body)
    return starts


def generate(sections):
    tables = {}
    for number, line in sections["name tables"]:
        try:
            name, entries = parse_table(line)
        except Fail as e:
            raise Fail("line %d: %s" % (number, e))
        tables[name] = entries
    messages = []
    for number, line in sections["messages"]:
        try:
            messages.append(parse_message(line, tables))
        except Fail as e:
            raise Fail("line %d: %s" % (number, e))
        messages[-1]["line"] = number
    for number, line in sections.get("choices", []):
        m = re.fullmatch(r"- `(\w+)`: buffer (\d+)", line)
        msg = next((x for x in messages if m and x["name"] == m.group(1)), None)
        if msg is None:
            raise Fail("line %d: not a buffer choice" % number)
        msg["buffer"] = int(m.group(2))
    shared = {}
    for number, line in sections.get("shared buffers", []):
        m = re.fullmatch(r"`(\w+)` and `(\w+)` share one (\d+)-byte body buffer\.", line)
        if not m:
            raise Fail("line %d: not a shared buffer" % number)
        shared[m.group(2)] = m.group(1)
    starts = starting_bodies(sections, messages)
    return emit(messages, tables, shared, starts)


def emit(messages, tables, shared, starts):
    out = ["// Generated by gen_catalogue.py from catalogue.txt. Do not edit.",
           '#include "catalogue_data.h"', '#include "codecs.h"', "",
           "namespace headdiag {", "namespace {", ""]
    table_index = {name: i for i, name in enumerate(tables)}
    for name, entries in tables.items():
        rows = "".join("{%s, %s}, " % (c_text(n), c_int(v)) for n, v in entries)
        out.append("const NameEntry kNames%s[] = {%s{\"\", 0}};" % (name, rows))
    out.append("}  // namespace")
    out.append("const NameTable kNameTables[] = {")
    for name, entries in tables.items():
        out.append("    {%s, kNames%s, %d}," % (c_text(name), name, len(entries)))
    out.append("};")
    out.append("const int kNameTableCount = %d;" % len(tables))
    out.append("namespace {")
    types, type_ids = [], {}
    def type_ref(t):
        key = tuple(sorted((k, str(v)) for k, v in t.items()))
        if key not in type_ids:
            type_ids[key] = len(types)
            types.append(t)
        return "kType%d" % type_ids[key]
    for msg in messages:
        for v in msg["values"]:
            v["type_ref"] = type_ref(v["type"])
    for i, t in enumerate(types):
        radix, bits, per_byte = t["raw"]
        slots = ", ".join(t[k] or "nullptr" for k in ("clamp", "get", "set", "format", "parse"))
        names = "&kNameTables[%d]" % table_index[t["names"]] if t["names"] else "nullptr"
        out.append("const ValueType kType%d = {%s, %s, %d, %d, %d, %d, %d, %d, %d, %d, %s, %s, "
                   "%s, NoMethod, NoMethod, %s};" % (
                       i, c_int(t["min"]), c_int(t["max"]), t["offset"], radix, bits, per_byte,
                       t["radix"], t["width"], t["sep"], t["point"], c_text(t["prefix"]),
                       c_text(t["suffix"]), slots, names))
    out.append("")
    for msg in messages:
        name = msg["name"]
        # The storage holds the send length too: AA0WrEEPS sends four body
        # bytes but receives one, and a send must not read past its buffer.
        storage = max(msg["length"], msg["buffer"])
        msg["storage"] = storage
        if name in shared:
            continue
        if storage:
            length, body = starts.get(name, (msg["length"], [0] * storage))
            init = ", ".join("0x%02X" % b for b in body) if any(body) else "0"
            out.append("uint8_t gBody%s[%d] = {%s};" % (name, storage, init))
    for msg in messages:
        name = msg["name"]
        body_owner = shared.get(name, name)
        body = "gBody%s" % body_owner if msg["storage"] else "nullptr"
        first, second = ("'%s'" % msg["letters"][0], "'%s'" % msg["letters"][1]) \
            if msg["letters"] else ("0", "0")
        length = starts.get(name, (msg["length"],))[0]
        out.append("MessageRecord gMessage%s = {%d, 0, %s, %s, %s, %d, %s, %d};" % (
            name, length, first, second, body, msg["buffer"], msg["handler"] or "nullptr",
            msg["storage"]))
    out.append("")
    for msg in messages:
        for v in msg["values"]:
            action = "k" + v["action"] if v["action"] else "kNone"
            out.append("const ValueDescriptor gValue%s_%s = {&gMessage%s, &%s, WriteAction::%s, "
                       "%d, %d};" % (msg["name"], v["name"], msg["name"], v["type_ref"], action,
                                     v["pos"], v["count"]))
    out.append("")
    # Nodes are defined last to first, so that each can point at its next.
    lines = []
    next_msg = "nullptr"
    for msg in reversed(messages):
        next_value = "nullptr"
        for v in reversed(msg["values"]):
            node = "gNode%s_%s" % (msg["name"], v["name"])
            lines.append("const DictionaryNode %s = {%s, %s, nullptr, &gValue%s_%s, nullptr};" % (
                node, c_text(v["name"]), next_value, msg["name"], v["name"]))
            next_value = "&" + node
        node = "gNode%s" % msg["name"]
        lines.append("const DictionaryNode %s = {%s, %s, &gMessage%s, nullptr, %s};" % (
            node, c_text(msg["name"]), next_msg, msg["name"], next_value))
        next_msg = "&" + node
    out.extend(lines)
    out.append("}  // namespace")
    out.append("")
    out.append("const DictionaryNode* const kDictionaryHead = %s;" % next_msg)
    index = [["nullptr"] * 26 for _ in range(26)]
    for msg in messages:
        if msg["receives"]:
            a, b = (ord(c) - 65 for c in msg["letters"])
            if index[a][b] != "nullptr":
                raise Fail("line %d: two receivers for %s" % (msg["line"], msg["letters"]))
            index[a][b] = "&gMessage" + msg["name"]
    out.append("MessageRecord* const kLetterPairIndex[26][26] = {")
    for row in index:
        out.append("    {" + ", ".join(row) + "},")
    out.append("};")
    out.append("namespace {")
    for name, (length, body) in starts.items():
        out.append("const uint8_t kStart%s[] = {%s};" % (name, ", ".join(str(b) for b in body)))
    out.append("}  // namespace")
    out.append("const StartingContents kStartingContents[] = {")
    for msg in messages:
        name = msg["name"]
        if name in starts:
            length, body = starts[name]
            out.append("    {&gMessage%s, %d, kStart%s, %d}," % (name, length, name, len(body)))
        else:
            out.append("    {&gMessage%s, %d, nullptr, 0}," % (name, msg["length"]))
    out.append("};")
    out.append("const int kStartingContentsCount = %d;" % len(messages))
    out.append("")
    out.append("}  // namespace headdiag")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        text = generate(read_sections(sys.argv[1]))
    except Fail as e:
        sys.exit("%s: %s" % (sys.argv[1], e))
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
