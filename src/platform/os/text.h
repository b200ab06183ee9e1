// Text helpers. Every text in the program is UTF-8; these check it, read
// the older Russian code page CP1251, and count characters as code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// Each byte read as Windows code page 1251 (0x98, unassigned there, becomes U+FFFD).
std::string cp1251ToUtf8(std::string_view bytes);

// Valid UTF-8 unchanged; anything else read as CP1251.
std::string metadataToUtf8(std::string_view bytes);

// Length in characters: a valid UTF-8 sequence counts as one, and so does
// every byte that does not start one.
size_t utf8Length(std::string_view text);

// Byte offset of character `index` (0-based, counted as in utf8Length);
// text.size() when index is at or past the end.
size_t utf8Offset(std::string_view text, size_t index);
