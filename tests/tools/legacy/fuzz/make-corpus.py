#!/usr/bin/env python3
"""Writes the seeds of the legacy convert fuzzer: small old data sets, each a list of files
(name byte, 16-bit little-endian length, bytes; the name bytes follow the fuzzer's list).
Usage: make-corpus.py <folder>   (writes <folder>/convert)"""
import os
import struct
import sys

PREFSUFF, OBJECTS, SKILLS, MAGIC, SPELLDB, MONSTERS, RESOURCE, SMITHING, ALCHEMY = range(9)


class Record:
    def __init__(self, size):
        self.bytes = bytearray(size)

    def u8(self, offset, value):
        self.bytes[offset] = value & 0xFF
        return self

    def u16(self, offset, value):
        self.bytes[offset:offset + 2] = struct.pack('<H', value & 0xFFFF)
        return self

    def text(self, offset, size, value):
        data = value.encode('latin-1')[:size]
        self.bytes[offset:offset + len(data)] = data
        return self

    def fill(self, offset, size, value):
        self.bytes[offset:offset + size] = bytes([value]) * size
        return self


def entry(name, data):
    return bytes([name]) + struct.pack('<H', len(data)) + bytes(data)


def table(*records):
    return b''.join(bytes(r.bytes) for r in records)


def write(folder, name, *entries):
    with open(os.path.join(folder, name), 'wb') as out:
        out.write(b''.join(entries))


def main():
    folder = os.path.join(sys.argv[1], 'convert')
    os.makedirs(folder, exist_ok=True)

    sword = Record(499).text(0, 25, 'Sword').text(25, 25, 'Swords').u8(54, 1).u8(71, 1).u8(53, 9)
    sword.u8(75, 2).u8(76, 8).fill(81, 6, 127).u8(175, 1).u16(176, 300).u16(178, 255)
    greaves = Record(499).text(0, 25, 'Greaves').u8(54, 23).u8(77, 4).u8(88, 20).u8(87, 20).fill(81, 6, 127)
    robe = Record(499).text(0, 25, 'Robe').u8(54, 5).u8(99, 1).u8(116, 1).u8(76, 3).u8(77, 2).u8(227, 1)
    robe.fill(228, 24, 0x41).u16(196, 7).u8(187, 9).u8(78, 120).u8(79, 90).u8(80, 110)
    potion = Record(499).text(0, 25, 'Bread').u8(54, 8).u16(67, 6).u16(69, 20).text(254, 30, 'Potions/Food.xml')
    write(folder, 'objects', entry(OBJECTS, table(greaves, sword, robe, potion)))

    write(folder, 'prefsuff', entry(PREFSUFF, table(
        Record(134).text(0, 32, 'Sharp').u16(34, 5).u16(58, 25),
        Record(134).text(0, 32, 'of Doom').u16(46, 0xFFF6).u16(72, 50))))

    heal = Record(128).text(0, 20, 'Healing').u8(20, 2).u8(21, 5)
    walk = Record(128).text(0, 20, 'Hiding').u8(20, 7).u8(21, 3).u8(22, 4)
    smithing = Record(128).text(0, 20, 'Smithing').u8(20, 9).text(23, 10, 'SMITHING')
    alchemy = Record(128).text(0, 20, 'Alchemy').u8(20, 9).text(23, 10, 'ALCHEMY')
    scribery = Record(128).text(0, 20, 'Scribery').u8(20, 9).text(23, 10, 'SCRIBERY')
    trade = Record(128).text(0, 20, 'Trading').u8(20, 8)
    write(folder, 'skills',
          entry(OBJECTS, table(greaves, sword)),
          entry(SKILLS, table(heal, walk, smithing, alchemy, scribery, trade)),
          entry(SMITHING, b'[Opts]\r\ncount=2\r\n[Inf0]\r\nname=Sword\r\npicture=1\r\nskill0=3\r\n'
                          b'skill0val=10\r\nchar1=abc18\r\nchar2=xyz171\r\n\r\n[Inf1]\r\nname=Greaves\r\n'
                          b'picture=0\r\nskill1=1\r\nskill1val=5\r\nchar1=ab\r\n'),
          entry(ALCHEMY, b'[Opts]\ncount=0\n'))

    write(folder, 'magic',
          entry(MAGIC, table(Record(128).text(4, 50, 'Fire Ball').text(54, 50, 'In Flam').u8(104, 2)
                             .u16(105, 0x1234).u8(117, 1).u16(113, 12),
                             Record(128).text(4, 50, 'Fire Wall').u8(104, 3).u8(117, 4))),
          entry(SPELLDB, b'[Descriptions]\r\nFire Ball=A ball of fire.\r\nFire Wall=A wall, of fire!\r\n'))

    guard = Record(1072).text(0, 14, 'Guard').u16(14, 80).u8(905, 1).u8(906, 0).u16(907, 0).u16(911, 1)
    for rank in range(5):
        guard.text(438 + 20 * rank, 20, 'Guard %d' % rank)
    wolf = Record(1072).text(0, 14, 'Wolf').u16(14, 30).u16(20, 1).u16(775, 7).fill(1029, 24, 0x33)
    wolf.u16(960, 200).u8(962, 255).text(569, 200, 'A grey wolf.').u16(972, 64).u16(974, 48).u8(547, 50)
    ghost = Record(1072).text(0, 14, '-Ghost').u16(14, 10).u16(20, 2).u16(775, 9).u16(779, 128).u8(70, 1)
    resource = table(Record(40).u16(0, 32).u16(4, 32).u8(10, 1).u8(19, 5).u16(36, 3).u16(38, 4),
                     Record(40).u16(0, 0).u8(22, 1))
    write(folder, 'monsters', entry(OBJECTS, table(greaves, sword)),
          entry(MONSTERS, table(guard, wolf, ghost)), entry(RESOURCE, resource))


if __name__ == '__main__':
    main()
