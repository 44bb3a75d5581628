// Markup is not evidence of a language or a charset: the tags, comments,
// script and style bodies and character references of HTML and XML are ASCII
// words shared by every text, whatever it is written in. Nor are web
// addresses ("https://...", "www...."), whose words are English or names
// whatever the language around them; one runs to white space, a quote or an
// angle bracket.
//
// RemoveMarkup replaces each such piece of a text with one line break, a byte
// that no sequence of a model holds, so that the sequences on either side of
// it are not joined. Everything else is kept byte for byte, in order. A '<'
// that does not open a tag (no letter, '/', '!' or '?' after it, or no '>'
// within reach) is ordinary text.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

/// The text without its markup; a text without markup comes back unchanged.
std::vector<uint8_t> RemoveMarkup(std::span<const uint8_t> text);
