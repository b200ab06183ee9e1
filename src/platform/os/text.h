// Text helpers. Every text in the program is UTF-8; these check it, read
// the older Russian code page CP1251, and count characters as code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// How splitLines reads a text whose lines are broken by CR or CR LF (an LF
// right after a CR belongs to the break).
struct LineSplit {
    // true: a break ends the line before it, so a text that ends in a break
    // has no empty line after it and the empty text has no line at all;
    // false: breaks separate lines, n breaks give n + 1 lines.
    bool breakEndsLine = true;
    // true: an LF on its own is a break too; false: it stays in its line.
    bool lfIsBreak = false;
};

std::vector<std::string> splitLines(std::string_view text, LineSplit options);

// The line form of the program's text files (the title log): each line
// followed by CR LF. Read back, CR LF, an LF alone and a CR alone each end a
// line; every other byte, a zero byte too, stays in its line; text after the
// last break is a last line.
inline constexpr LineSplit kFileLines{.breakEndsLine = true, .lfIsBreak = true};

// Each line followed by CR LF.
std::string joinLines(const std::vector<std::string>& lines);

// Appends `text` to `out` in the file form: what joinLines(splitLines(text,
// kFileLines)) gives, in one pass and without a list of lines. No byte of
// the text is lost; only its breaks become CR LF.
void appendInFileForm(std::string& out, std::string_view text);
