// A Windows name, in UTF-16, held as bytes and given back without loss:
// UTF-8, with a surrogate that has no partner, which a Windows name may
// hold, as the three bytes UTF-8 gives any other character of its range
// (the form known as WTF-8). The system's own conversion would make it
// U+FFFD, and the name would then open another file or none.
#pragma once

#include <cstddef>

// Writes the terminated `wide` into `out`, `room` bytes, terminated.
// Returns the bytes written before the zero, or -1 when they do not fit.
inline long WideToBytes(const wchar_t* wide, char* out, size_t room) {
    size_t used = 0;
    for (; *wide != 0; ++wide) {
        unsigned long c = static_cast<unsigned long>(*wide);
        if (c >= 0xD800 && c <= 0xDBFF && wide[1] >= 0xDC00 && wide[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<unsigned long>(*++wide) - 0xDC00);
        }
        size_t size = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (used + size >= room) return -1;
        static const unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
        for (size_t i = size; i-- > 1; c >>= 6) out[used + i] = static_cast<char>(0x80 | (c & 0x3F));
        out[used] = static_cast<char>(lead[size] | c);
        used += size;
    }
    out[used] = '\0';
    return static_cast<long>(used);
}

// The reverse: writes the terminated `text` into `out`, `room` UTF-16
// units, terminated. Returns the units written before the zero, or -1 when
// they do not fit or `text` is no such form.
inline long BytesToWide(const char* text, wchar_t* out, size_t room) {
    size_t used = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
        unsigned char first = *p++;
        size_t size = first < 0x80                    ? 1
                      : first >= 0xC2 && first < 0xE0 ? 2
                      : first >= 0xE0 && first < 0xF0 ? 3
                      : first >= 0xF0 && first < 0xF5 ? 4
                                                      : 0;
        if (size == 0) return -1;
        static const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
        unsigned long c = size == 1 ? first : first & (0x7F >> size);
        for (size_t i = 1; i < size; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return -1;
            c = (c << 6) | (*p & 0x3F);
        }
        if (c < least[size] || c > 0x10FFFF) return -1;
        if (used + (c >= 0x10000 ? 2 : 1) >= room) return -1;
        if (c >= 0x10000) {
            out[used++] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            c = 0xDC00 + ((c - 0x10000) & 0x3FF);
        }
        out[used++] = static_cast<wchar_t>(c);
    }
    out[used] = 0;
    return static_cast<long>(used);
}
