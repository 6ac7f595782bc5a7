#!/usr/bin/env python3
"""Generates the proxy schema, the CTP record header and the record converters
from the message tables in wirepack/schema/records.tsv.

    wiregen.py records-header --table T --out ctp/CtpRecords.h
    wiregen.py protos         --table T --out-dir DIR
    wiregen.py converters     --table T --out-dir DIR --include-dir I --support-dir S
    wiregen.py check          --table T

Every mode first reads the table and checks it against the counts the schema
is known to have (per file, per member type, the UTF-8 members, the shorts and
the schema-only messages); a table that differs stops the build.
"""

import argparse
import os
import re
import sys

PACKAGE = "Brisquel.Sfit.Api"

# file -> (messages, fields, {code: members of the records with a converter pair})
EXPECTED_FILES = {
    "SfitApi000": (30, 427, {"s": 290, "c": 60, "i": 70, "h": 0, "d": 7}),
    "SfitApi050": (51, 474, {"s": 224, "c": 35, "i": 69, "h": 2, "d": 144}),
    "SfitApi100": (50, 494, {"s": 264, "c": 61, "i": 79, "h": 0, "d": 90}),
    "SfitApi150": (50, 490, {"s": 307, "c": 72, "i": 73, "h": 0, "d": 30}),
    "SfitApi200": (50, 313, {"s": 169, "c": 34, "i": 46, "h": 0, "d": 64}),
    "SfitApi250": (50, 804, {"s": 479, "c": 138, "i": 128, "h": 2, "d": 57}),
}
EXPECTED_MESSAGES = 281
EXPECTED_FIELDS = 3002
EXPECTED_PAIRS = 279
EXPECTED_LARGEST = ("CtpErrorConditionalOrder", 59)
EXPECTED_UTF8 = {
    ("CtpRspUserLogin", "SystemName", 41),
    ("CtpRspInfo", "ErrorMsg", 81),
    ("CtpExchange", "ExchangeName", 61),
    ("CtpInstrument", "InstrumentName", 21),
    ("CtpBroker", "BrokerName", 81),
    ("CtpOrder", "StatusMsg", 81),
}
EXPECTED_SHORTS = {
    ("CtpDissemination", "SequenceSeries"),
    ("CtpCommPhase", "CommPhaseNo"),
    ("CtpTradingNoticeInfo", "SequenceSeries"),
    ("CtpTradingNotice", "SequenceSeries"),
}
EXPECTED_SCHEMA_ONLY = {("SfitApi150", "CtpStrikeOffset"), ("SfitApi150", "CtpQryStrikeOffset")}

SIZE_ALIGN = {"c": (1, 1), "h": (2, 2), "i": (4, 4), "d": (8, 8)}
PROTO_TYPE = {"s": "string", "c": "uint32", "i": "int32", "h": "int32", "d": "double",
              "string": "string", "uint32": "uint32", "double": "double"}
C_TYPE = {"c": "TCtpChar", "h": "TCtpShort", "i": "TCtpInt", "d": "TCtpDouble"}


class Field:
    def __init__(self, number, name, code):
        self.number = number
        self.name = name
        self.utf8 = False
        self.width = 0
        m = re.fullmatch(r"s(\d+)(/utf8)?", code)
        if m:
            self.kind = "s"
            self.width = int(m.group(1))
            self.utf8 = m.group(2) is not None
            if self.width < 2:
                raise ValueError(f"{name}: a text member needs room for one byte and the NUL")
        elif code in ("c", "i", "h", "d", "string", "uint32", "double"):
            self.kind = code
        else:
            raise ValueError(f"{name}: unknown code {code!r}")

    @property
    def proto_type(self):
        return PROTO_TYPE[self.kind]

    def size_align(self):
        if self.kind == "s":
            return self.width, 1
        return SIZE_ALIGN[self.kind]


class Message:
    def __init__(self, file, name, pair, fields):
        self.file = file
        self.name = name
        self.pair = pair
        self.fields = fields

    @property
    def stem(self):
        return self.name[len("Ctp"):]

    @property
    def record(self):
        return f"CThostFtdc{self.stem}Field"

    def layout(self):
        """Offsets of the members and the record's size, natural alignment."""
        offset, align_max, offsets = 0, 1, []
        for f in self.fields:
            size, align = f.size_align()
            offset = (offset + align - 1) // align * align
            offsets.append(offset)
            offset += size
            align_max = max(align_max, align)
        size = (offset + align_max - 1) // align_max * align_max
        return offsets, size


def fail(msg):
    sys.stderr.write(f"wiregen: {msg}\n")
    sys.exit(1)


def read_table(path):
    messages = []
    with open(path, encoding="utf-8") as fh:
        for lineno, line in enumerate(fh, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = line.split("\t")
            if len(cells) < 4:
                fail(f"{path}:{lineno}: a message needs a file, a name, a kind and fields")
            file, name, kind = cells[0], cells[1], cells[2]
            if kind not in ("pair", "schema-only"):
                fail(f"{path}:{lineno}: kind must be pair or schema-only")
            if not re.fullmatch(r"Ctp\w+", name):
                fail(f"{path}:{lineno}: message names start with Ctp")
            fields = []
            for number, cell in enumerate(cells[3:], 1):
                fname, _, code = cell.partition(":")
                try:
                    fields.append(Field(number, fname, code))
                except ValueError as e:
                    fail(f"{path}:{lineno}: {e}")
            pair = kind == "pair"
            for f in fields:
                if pair == (f.kind in ("string", "uint32", "double")):
                    fail(f"{path}:{lineno}: {name}.{f.name}: record codes belong to messages with a pair")
            messages.append(Message(file, name, pair, fields))
    check(messages)
    return messages


def check(messages):
    names = [m.name for m in messages]
    if len(set(names)) != len(names):
        fail("message names are not unique")
    if len(messages) != EXPECTED_MESSAGES:
        fail(f"{len(messages)} messages, expected {EXPECTED_MESSAGES}")
    total = sum(len(m.fields) for m in messages)
    if total != EXPECTED_FIELDS:
        fail(f"{total} fields, expected {EXPECTED_FIELDS}")
    files = sorted(set(m.file for m in messages))
    if files != sorted(EXPECTED_FILES):
        fail(f"schema files {files}")
    for file, (nmsg, nfield, kinds) in EXPECTED_FILES.items():
        ms = [m for m in messages if m.file == file]
        if len(ms) != nmsg or sum(len(m.fields) for m in ms) != nfield:
            fail(f"{file}: {len(ms)} messages and {sum(len(m.fields) for m in ms)} fields, "
                 f"expected {nmsg} and {nfield}")
        got = {k: 0 for k in kinds}
        for m in ms:
            if m.pair:
                for f in m.fields:
                    got[f.kind] += 1
        if got != kinds:
            fail(f"{file}: member types {got}, expected {kinds}")
    for m in messages:
        fnames = [f.name for f in m.fields]
        if len(set(fnames)) != len(fnames):
            fail(f"{m.name}: field names are not unique")
    pairs = [m for m in messages if m.pair]
    if len(pairs) != EXPECTED_PAIRS:
        fail(f"{len(pairs)} messages with a pair, expected {EXPECTED_PAIRS}")
    schema_only = {(m.file, m.name) for m in messages if not m.pair}
    if schema_only != EXPECTED_SCHEMA_ONLY:
        fail(f"schema-only messages {sorted(schema_only)}")
    utf8 = {(m.name, f.name, f.width) for m in messages for f in m.fields if f.utf8}
    if utf8 != EXPECTED_UTF8:
        fail(f"UTF-8 members {sorted(utf8)}")
    shorts = {(m.name, f.name) for m in messages for f in m.fields if f.kind == "h"}
    if shorts != EXPECTED_SHORTS:
        fail(f"short members {sorted(shorts)}")
    largest = max(messages, key=lambda m: len(m.fields))
    if (largest.name, len(largest.fields)) != EXPECTED_LARGEST:
        fail(f"largest message {largest.name} with {len(largest.fields)} fields")


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    try:
        with open(path, encoding="utf-8") as fh:
            if fh.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as fh:
        fh.write(text)
    os.replace(tmp, path)


BANNER = "Generated by wirepack/gen/wiregen.py from wirepack/schema/records.tsv. Do not edit."


def gen_records_header(messages):
    pairs = [m for m in messages if m.pair]
    widths = sorted({f.width for m in pairs for f in m.fields if f.kind == "s"})
    out = [f"// {BANNER}",
           "// The CTP record layouts: each CThostFtdc<Name>Field holds the members of",
           "// the proxy message Ctp<Name> in field order, with natural alignment. A text",
           "// member of N bytes holds at most N - 1 bytes of text and a NUL; a single",
           "// char holds a character code.",
           "#pragma once",
           "",
           "#include <cstddef>",
           "",
           "typedef char TCtpChar;",
           "typedef short TCtpShort;",
           "typedef int TCtpInt;",
           "typedef double TCtpDouble;"]
    for w in widths:
        out.append(f"typedef char TCtpText{w}[{w}];")
    out.append("")
    for m in pairs:
        out.append(f"struct {m.record} {{")
        for f in m.fields:
            t = f"TCtpText{f.width}" if f.kind == "s" else C_TYPE[f.kind]
            out.append(f"  {t} {f.name};")
        out.append("};")
        out.append("")
    out.append("// Sizes and offsets under natural alignment on x86-64.")
    for m in pairs:
        offsets, size = m.layout()
        out.append(f"static_assert(sizeof({m.record}) == {size});")
        last = m.fields[-1]
        out.append(f"static_assert(offsetof({m.record}, {last.name}) == {offsets[-1]});")
    out.append("")
    return "\n".join(out)


def gen_proto(messages, file):
    out = [f"// {BANNER}", f"package {PACKAGE};", ""]
    for m in messages:
        if m.file != file:
            continue
        out.append(f"message {m.name} {{")
        for f in m.fields:
            default = "" if f.proto_type == "string" else " [default = 0]"
            out.append(f"  optional {f.proto_type} {f.name} = {f.number}{default};")
        out.append("}")
        out.append("")
    return "\n".join(out)


def proto_accessor(name):
    """The accessor protoc 3.21 generates for a field name (lower case)."""
    return name.lower()


def gen_converters(messages, file):
    ms = [m for m in messages if m.file == file and m.pair]
    out = [f"// {BANNER}",
           f'#include "{file}.pb.h"',
           '#include "ConvertSupport.h"',
           "",
           "namespace ProxyConvert {",
           "",
           "using namespace wirepack::detail;",
           ""]
    for m in ms:
        msg = f"::Brisquel::Sfit::Api::{m.name}"
        out.append(f"int ToBuffer(const {m.record}* record, char* buffer, unsigned int& length) {{")
        out.append("  if (record == nullptr) return -1;")
        out.append("  MessageArena arena;")
        out.append(f"  auto& msg = *arena.Create<{msg}>();")
        for f in m.fields:
            acc = proto_accessor(f.name)
            if f.kind == "s":
                # assign() copies once; set_x(const char*, size_t) copies twice.
                out.append(f"  msg.mutable_{acc}()->assign(record->{f.name}, TextLength(record->{f.name}));")
            elif f.kind == "c":
                out.append(f"  msg.set_{acc}(FromChar(record->{f.name}));")
            elif f.kind == "h":
                out.append(f"  msg.set_{acc}(FromShort(record->{f.name}));")
            else:
                out.append(f"  msg.set_{acc}(record->{f.name});")
        out.append("  return Serialize(msg, buffer, length);")
        out.append("}")
        out.append("")
        out.append(f"bool TryToStruct({m.record}& record, const char* data, unsigned int length) {{")
        out.append("  ZeroRecord(record);")
        out.append("  MessageArena arena;")
        out.append(f"  auto& msg = *arena.Create<{msg}>();")
        out.append("  if (!Parse(msg, data, length)) return false;")
        for f in m.fields:
            acc = proto_accessor(f.name)
            if f.kind == "s":
                fn = "StoreUtf8Text" if f.utf8 else "StoreText"
                out.append(f"  {fn}(record.{f.name}, msg.{acc}());")
            elif f.kind == "c":
                out.append(f"  record.{f.name} = ToChar(msg.{acc}());")
            elif f.kind == "h":
                out.append(f"  record.{f.name} = ToShort(msg.{acc}());")
            else:
                out.append(f"  record.{f.name} = msg.{acc}();")
        out.append("  return true;")
        out.append("}")
        out.append("")
        out.append(f"void ToStruct({m.record}& record, const char* data, unsigned int length) {{")
        out.append("  (void)TryToStruct(record, data, length);")
        out.append("}")
        out.append("")
    out.append("}  // namespace ProxyConvert")
    out.append("")
    return "\n".join(out)


def gen_record_list(messages):
    """X-macro list of the records with a converter pair."""
    out = [f"// {BANNER}",
           "// WIREPACK_RECORD(Name, SchemaFile): one entry per record with a converter pair;",
           "// the record is CThostFtdc<Name>Field and its message Ctp<Name>.",
           "#define WIREPACK_RECORDS(WIREPACK_RECORD) \\"]
    entries = [f"  WIREPACK_RECORD({m.stem}, {m.file})" for m in messages if m.pair]
    return "\n".join(out) + "\n" + " \\\n".join(entries) + "\n"


KIND_ENUM = {"s": "kText", "c": "kChar", "i": "kInt", "h": "kShort", "d": "kDouble"}


def gen_layout_table(messages):
    """Member table of every record for tests and the fuzz target."""
    out = [f"// {BANNER}",
           "// Member table of the records with a converter pair: WIREPACK_LAYOUT(Name, File,",
           "// MEMBERS) where MEMBERS is a list of WIREPACK_MEMBER(Record, Member, Kind,",
           "// Width, Utf8).",
           "#define WIREPACK_LAYOUTS(WIREPACK_LAYOUT, WIREPACK_MEMBER) \\"]
    entries = []
    for m in messages:
        if not m.pair:
            continue
        members = " ".join(
            f"WIREPACK_MEMBER({m.record}, {f.name}, {KIND_ENUM[f.kind]}, {f.width}, {int(f.utf8)})"
            for f in m.fields)
        entries.append(f"  WIREPACK_LAYOUT({m.stem}, {m.file}, {members})")
    return "\n".join(out) + "\n" + " \\\n".join(entries) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["records-header", "protos", "converters", "check"])
    ap.add_argument("--table", required=True)
    ap.add_argument("--out")
    ap.add_argument("--out-dir")
    ap.add_argument("--include-dir", help="converters: where wirepack/RecordList.h goes")
    ap.add_argument("--support-dir", help="converters: where wirepack/RecordLayouts.h goes")
    a = ap.parse_args()
    messages = read_table(a.table)
    if a.mode == "check":
        return
    if a.mode == "records-header":
        if not a.out:
            fail("records-header needs --out")
        write_if_changed(a.out, gen_records_header(messages))
        return
    if not a.out_dir:
        fail(f"{a.mode} needs --out-dir")
    for file in EXPECTED_FILES:
        if a.mode == "protos":
            write_if_changed(os.path.join(a.out_dir, f"{file}.proto"), gen_proto(messages, file))
        else:
            write_if_changed(os.path.join(a.out_dir, f"{file}Convert.cpp"),
                             gen_converters(messages, file))
    if a.mode == "converters":
        if not a.include_dir or not a.support_dir:
            fail("converters needs --include-dir and --support-dir")
        write_if_changed(os.path.join(a.include_dir, "wirepack", "RecordList.h"),
                         gen_record_list(messages))
        write_if_changed(os.path.join(a.support_dir, "wirepack", "RecordLayouts.h"),
                         gen_layout_table(messages))


if __name__ == "__main__":
    main()
