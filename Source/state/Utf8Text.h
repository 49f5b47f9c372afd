#pragma once

#include <cstddef>

/** Strict UTF-8 checks for bytes from outside: files, folder listings, host state, arguments.

    The toolkit's own check lets overlong forms and surrogates through, and its strings then
    miscount their bytes when they copy such text: a heap overflow. Bytes that fail here are
    refused before any string is made of them.
*/
namespace Utf8Text
{
/** True when `length` bytes are well-formed UTF-8: shortest forms, no surrogates, nothing past U+10FFFF. */
bool isWellFormed (const char* bytes, size_t length);

/** The same for a zero-terminated text. */
bool isWellFormed (const char* text);
} // namespace Utf8Text
