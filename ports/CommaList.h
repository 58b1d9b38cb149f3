#pragma once

#include <string>
#include <string_view>
#include <vector>

// The comma list text in which the port list travels from the system to the port box.
//
// Entries are joined with commas. An entry with a character from 0x01 to 0x20, a double
// quote or a comma is enclosed in double quotes, with each quote inside it doubled. An empty
// entry among others is written as nothing; a list of one empty entry is written as two
// double quotes; an empty list is the empty text.
std::string toCommaText(const std::vector<std::string> &entries);

// Reads a comma list text back: fromCommaText(toCommaText(list)) == list for every list.
// Text that toCommaText cannot produce is read leniently: after a closing quote, anything up
// to the next comma belongs to the same entry.
std::vector<std::string> fromCommaText(std::string_view text);
