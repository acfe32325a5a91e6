#!/usr/bin/env python3
"""Prints what the standalone program saved in its settings file: the serial
number of the unit to prefer and the parameter values of its host state block.

    standalone-state.py SETTINGS_FILE
prints lines "SERIAL <serial>" and "PARAM <id> <value>".
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

# The framework's own base-64 form of a memory block: "<size>.<characters>",
# six bits per character, least significant bits first.
ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def decode_memory_block(text):
    size_text, _, characters = text.partition(".")
    size = int(size_text)
    bits = 0
    for index, character in enumerate(characters):
        bits |= ALPHABET.index(character) << (6 * index)
    return (bits & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def main():
    properties = ElementTree.parse(sys.argv[1]).getroot()
    saved = next(value.get("val") for value in properties.iter("VALUE") if value.get("name") == "filterState")
    block = decode_memory_block(saved)

    magic, length = struct.unpack("<Ii", block[:8])
    if magic != 0x21324356:
        sys.exit("not a host state block")

    state = ElementTree.fromstring(block[8:8 + length].decode("utf-8"))
    print("SERIAL", state.get("SERIAL", ""))
    for parameter in state.findall("PARAM"):
        print("PARAM", parameter.get("id"), parameter.get("value"))


main()
