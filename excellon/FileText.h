// The text of a drill file around the reading of its codes: the encoding it
// comes in, and what to say of a file that is no drill file at all.
#pragma once

#include <cstddef>
#include <string>

#include "platform/FileBytes.h"

enum class ETextEncoding : unsigned char {
    Utf8,    // ASCII or UTF-8 (perhaps after a byte-order mark): read as it is
    Utf16LE, // UTF-16 text, little-endian: read as its UTF-8
    Utf16BE,
};

// Turns UTF-16 text, with a byte-order mark or without one (then told by
// its NUL bytes, which ASCII characters give every other byte), into UTF-8,
// the byte-order mark into UTF-8's. Anything else is left as it is (Utf8),
// UTF-16 with unpaired surrogates too.
ETextEncoding DecodeFileText(CFileBytes& bytes);

// The UTF-8 text again in the file's encoding, for writing it back: every
// character comes back as it was.
std::string EncodeFileText(ETextEncoding encoding, std::string text);

// The name of a text encoding other than Utf8, for the reading's description.
const char* EncodingName(ETextEncoding encoding);

// Bytes of a UTF-8 byte-order mark at the start of the text: 3 or 0.
size_t Utf8BomLength(const char* data, size_t size);

// Whether the file's text shows a Gerber (RS-274X) file: its format, unit or
// aperture statements (%FS, %MO, %AD), which no drill file holds.
bool LooksLikeGerber(const char* data, size_t size);

// Whether the lines of the text end in a carriage return alone (no line
// feed at all), so that a reading sees one line.
bool HasLoneCarriageReturns(const char* data, size_t size);
