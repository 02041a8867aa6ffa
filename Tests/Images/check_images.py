#!/usr/bin/env python3
"""Checks PE images converted from ELF files by ElfToPe.

    check_images.py [--require-markers] ARCH:SUBSYSTEM:IMAGE ...

ARCH is IA32 or X64.  For every image: machine, optional-header magic and
subsystem; no import table; a base relocation directory whose entries are
only padding and the processor's one type; section file offsets equal to
their addresses (the image is a memory image); SizeOfImage, SizeOfHeaders,
SizeOfCode and SizeOfInitializedData consistent with the sections; the entry
point inside .text; a CodeView record naming the ELF file the image came
from.

Then each image is rebased with pefile to two bases.  Only the relocated
slots may change, each by exactly the new base; and every pointer of the
image's marker tables (see FoundationProbe.h) must then hold the new base
plus the address of one of the known marker strings.  With
--require-markers an image without marker tables fails.
"""

import os
import struct
import sys

import pefile

# Machine, optional-header magic, base relocation type, pointer width, and
# the two bases each image is rebased to (one of them above 4 GiB on x86-64).
ARCHES = {
    "IA32": (0x014C, 0x10B, 3, 4, (0x00200000, 0x7FE00000)),
    "X64": (0x8664, 0x20B, 10, 8, (0x00200000, 0x123450000)),
}

ALIGNMENT_OF_RELOCATION_PAGES = 0x1000
SCN_CODE = 0x20
SCN_EXECUTE = 0x20000000
DIRECTORY_IMPORT = 1
DIRECTORY_BASE_RELOCATION = 5

MARKER_MAGIC = b"Vorl-relocation\0"
MARKER_STRINGS = {
    b"Vorl marker: first constant",
    b"Vorl marker: second constant",
    b"Vorl marker: third constant",
    b"Vorl marker: writable data",
}


def align_up(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def c_string(data, offset):
    end = data.find(b"\0", offset)
    return data[offset:end if end >= 0 else len(data)]


class Checker:
    def __init__(self, arch, subsystem, path, require_markers):
        self.arch = arch
        self.subsystem = subsystem
        self.path = path
        self.require_markers = require_markers
        self.machine, self.magic, self.fixup_type, self.word, self.bases = ARCHES[arch]
        self.problems = []

    def expect(self, condition, message):
        if not condition:
            self.problems.append(message)
        return condition

    def run(self):
        with open(self.path, "rb") as image:
            self.data = image.read()
        pe = pefile.PE(data=self.data)
        self.check_headers(pe)
        self.check_sections(pe)
        self.check_debug_record(pe)
        slots = self.relocation_slots(pe)
        tables = self.marker_tables(pe)
        for base in self.bases:
            self.check_rebase(base, slots, tables)
        return self.problems

    def check_headers(self, pe):
        header = pe.OPTIONAL_HEADER
        self.expect(pe.FILE_HEADER.Machine == self.machine,
                    f"machine {pe.FILE_HEADER.Machine:#x}, expected {self.machine:#x}")
        self.expect(header.Magic == self.magic, f"optional-header magic {header.Magic:#x}, expected {self.magic:#x}")
        self.expect(header.Subsystem == self.subsystem, f"subsystem {header.Subsystem}, expected {self.subsystem}")
        self.expect(header.NumberOfRvaAndSizes == 16, f"{header.NumberOfRvaAndSizes} data directories")
        self.expect(header.ImageBase == 0, f"image base {header.ImageBase:#x}")
        self.expect(header.SectionAlignment == header.FileAlignment,
                    "section and file alignment differ: not a memory image")
        imports = header.DATA_DIRECTORY[DIRECTORY_IMPORT]
        self.expect(imports.Size == 0 and imports.VirtualAddress == 0, "the image has an import table")
        self.expect(header.DATA_DIRECTORY[DIRECTORY_BASE_RELOCATION].Size > 0,
                    "no base relocation directory")

    def check_sections(self, pe):
        header = pe.OPTIONAL_HEADER
        sections = pe.sections
        table_end = (pe.DOS_HEADER.e_lfanew + 24 + pe.FILE_HEADER.SizeOfOptionalHeader
                     + 40 * len(sections))
        self.expect(table_end <= header.SizeOfHeaders, "the section table runs past SizeOfHeaders")
        self.expect(header.SizeOfHeaders % header.FileAlignment == 0, "SizeOfHeaders is not aligned")

        end = header.SizeOfHeaders
        code_size = data_size = 0
        for section in sections:
            name = section.Name.rstrip(b"\0").decode()
            self.expect(section.PointerToRawData == section.VirtualAddress,
                        f"{name}: file offset {section.PointerToRawData:#x} is not its address "
                        f"{section.VirtualAddress:#x}")
            self.expect(section.VirtualAddress % header.SectionAlignment == 0, f"{name}: misaligned")
            self.expect(section.SizeOfRawData == align_up(section.Misc_VirtualSize, header.FileAlignment),
                        f"{name}: raw size {section.SizeOfRawData:#x} for virtual size "
                        f"{section.Misc_VirtualSize:#x}")
            self.expect(section.VirtualAddress >= end, f"{name}: overlaps what precedes it")
            end = section.VirtualAddress + section.SizeOfRawData
            if section.Characteristics & SCN_CODE:
                code_size += section.SizeOfRawData
            else:
                data_size += section.SizeOfRawData

        self.expect(header.SizeOfImage == align_up(end, header.SectionAlignment),
                    f"SizeOfImage {header.SizeOfImage:#x}, sections end at {end:#x}")
        self.expect(len(self.data) == header.SizeOfImage,
                    f"file of {len(self.data):#x} bytes for SizeOfImage {header.SizeOfImage:#x}")
        self.expect(header.SizeOfCode == code_size, f"SizeOfCode {header.SizeOfCode:#x}, code {code_size:#x}")
        self.expect(header.SizeOfInitializedData == data_size,
                    f"SizeOfInitializedData {header.SizeOfInitializedData:#x}, data {data_size:#x}")

        text = [section for section in sections if section.Name.rstrip(b"\0") == b".text"]
        if self.expect(len(text) == 1, "no single .text section"):
            text = text[0]
            entry = header.AddressOfEntryPoint
            self.expect(text.Characteristics & SCN_EXECUTE, ".text is not executable")
            self.expect(header.BaseOfCode == text.VirtualAddress, f"BaseOfCode {header.BaseOfCode:#x}")
            self.expect(text.VirtualAddress <= entry < text.VirtualAddress + text.Misc_VirtualSize,
                        f"entry point {entry:#x} outside .text")

    def check_debug_record(self, pe):
        # The early-phase loader names a module after the CodeView file name:
        # its last component up to the first '.', plus ".efi".
        records = [entry.entry for entry in getattr(pe, "DIRECTORY_ENTRY_DEBUG", [])
                   if entry.struct.Type == 2 and entry.entry is not None]
        if not self.expect(len(records) == 1, "no CodeView debug record"):
            return
        self.expect(records[0].CvSignature == b"RSDS", f"CodeView signature {records[0].CvSignature!r}")
        name = records[0].PdbFileName.rstrip(b"\0").decode()
        module = os.path.basename(name.replace("\\", "/")).split(".")[0] + ".efi"
        self.expect(module == os.path.basename(self.path), f"CodeView name {name} gives module {module}")

    def relocation_slots(self, pe):
        slots = []
        for block in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", []):
            self.expect(block.struct.VirtualAddress % ALIGNMENT_OF_RELOCATION_PAGES == 0,
                        f"relocation block for page {block.struct.VirtualAddress:#x}")
            self.expect(block.struct.SizeOfBlock % 4 == 0, f"relocation block of {block.struct.SizeOfBlock} bytes")
            for entry in block.entries:
                if entry.type == 0:
                    continue
                if self.expect(entry.type == self.fixup_type, f"relocation type {entry.type} at {entry.rva:#x}"):
                    slots.append(entry.rva)
        self.expect(len(set(slots)) == len(slots), "a slot is relocated twice")
        return sorted(slots)

    def marker_tables(self, pe):
        """The addresses of the pointers of every marker table."""
        pointers = []
        offset = self.data.find(MARKER_MAGIC)
        while offset >= 0:
            count = int.from_bytes(self.data[offset + 16:offset + 16 + self.word], "little")
            first = offset + 16 + self.word
            if self.expect(0 < count < 64, f"marker table at {offset:#x} counts {count}"):
                pointers.extend(first + self.word * index for index in range(count))
            offset = self.data.find(MARKER_MAGIC, offset + 1)
        self.expect(pointers or not self.require_markers, "no marker table")
        return pointers

    def check_rebase(self, base, slots, pointers):
        pe = pefile.PE(data=self.data)
        pe.relocate_image(base)
        rebased = bytes(pe.write())
        where = f"rebased to {base:#x}"
        mask = (1 << (8 * self.word)) - 1
        self.expect(pe.OPTIONAL_HEADER.ImageBase == base, f"{where}: image base not updated")

        # The header's image base field and the slots are all that may move.
        image_base_field = pe.OPTIONAL_HEADER.get_field_absolute_offset("ImageBase")
        allowed = set(range(image_base_field, image_base_field + self.word))
        for slot in slots:
            allowed.update(range(slot, slot + self.word))
            old = int.from_bytes(self.data[slot:slot + self.word], "little")
            new = int.from_bytes(rebased[slot:slot + self.word], "little")
            self.expect(new == (old + base) & mask, f"{where}: slot {slot:#x} holds {new:#x}, not {old:#x} + base")
        changed = [offset for offset in range(len(self.data)) if self.data[offset] != rebased[offset]]
        stray = [offset for offset in changed if offset not in allowed]
        self.expect(not stray, f"{where}: bytes changed outside relocated slots at "
                               + ", ".join(f"{offset:#x}" for offset in stray[:8]))

        found = set()
        for pointer in pointers:
            if not self.expect(pointer in slots, f"marker pointer at {pointer:#x} is not relocated"):
                continue
            value = int.from_bytes(rebased[pointer:pointer + self.word], "little")
            rva = value - base
            text = c_string(self.data, rva) if 0 <= rva < len(self.data) else b""
            if self.expect(text in MARKER_STRINGS, f"{where}: marker pointer at {pointer:#x} holds {value:#x}, "
                                                   f"where no marker string lies"):
                found.add(text)
        if pointers:
            self.expect(found == MARKER_STRINGS, f"{where}: marker strings not reached: "
                                                 + ", ".join(sorted(s.decode() for s in MARKER_STRINGS - found)))


def main(arguments):
    require_markers = "--require-markers" in arguments
    images = [argument for argument in arguments if argument != "--require-markers"]
    if not images:
        print(__doc__, file=sys.stderr)
        return 2

    failures = 0
    for image in images:
        arch, subsystem, path = image.split(":", 2)
        problems = Checker(arch, int(subsystem), path, require_markers).run()
        for problem in problems:
            print(f"{path}: {problem}")
        if not problems:
            print(f"{path}: ok")
        failures += bool(problems)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
