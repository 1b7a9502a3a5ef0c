// A bounded writer of short ASCII texts (value texts are at most 63 characters).
#pragma once

#include <stdint.h>

class TextWriter {
public:
    TextWriter(char* buffer, int32_t capacity) : buf_(buffer), cap_(capacity) { buf_[0] = 0; }

    TextWriter& text(const char* s) {
        while (s && *s) put(*s++);
        return *this;
    }
    TextWriter& integer(int64_t v) {
        if (v < 0) put('-');
        uint64_t u = v < 0 ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
        char digits[20];
        int32_t n = 0;
        do digits[n++] = char('0' + u % 10); while ((u /= 10) != 0);
        while (n > 0) put(digits[--n]);
        return *this;
    }
    // t / 10, a point, t mod 10 (t not negative).
    TextWriter& tenths(int64_t t) { return integer(t / 10).text(".").integer(t % 10); }
    // c / 100, a point, c mod 100 as two digits (c not negative).
    TextWriter& hundredths(int64_t c) {
        integer(c / 100).text(".");
        if (c % 100 < 10) put('0');
        return integer(c % 100);
    }
    // Hundredths shown with one decimal below 9.95, else as a whole number.
    TextWriter& short_decimal(int64_t x) { return x < 995 ? tenths((x + 5) / 10) : integer((x + 50) / 100); }

private:
    void put(char c) {
        if (len_ + 1 >= cap_) return;
        buf_[len_++] = c;
        buf_[len_] = 0;
    }

    char* buf_;
    int32_t cap_;
    int32_t len_ = 0;
};
