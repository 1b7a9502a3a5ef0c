// Bounded parsing of the value-tree stream: type name, property count, then per property a name and
// a variant (length, marker, payload). Lengths and counts are compared with what is left.
#include "StateReader.h"

#include <cstring>

namespace vorna {

namespace {

constexpr int kMaxArrayDepth = 16;

// Variant markers of the stream format.
enum Marker : uint8_t {
    markerInt = 1, markerBoolTrue = 2, markerBoolFalse = 3, markerDouble = 4, markerString = 5,
    markerInt64 = 6, markerArray = 7, markerBinary = 8, markerUndefined = 9
};

class Reader {
public:
    Reader(const uint8_t* p, size_t n) : at(p), end(p + n) {}

    size_t left() const { return size_t(end - at); }

    bool byte(uint8_t& out) {
        if (left() < 1) return false;
        out = *at++;
        return true;
    }

    // 1 byte count (bit 7: negative) then up to 4 little-endian bytes.
    bool compressedInt(int& out) {
        uint8_t size;
        if (!byte(size)) return false;
        const int n = size & 0x7f;
        if (n > 4 || left() < size_t(n)) return false;
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint32_t(at[i]) << (8 * i);
        at += n;
        const int magnitude = int(v & 0x7fffffffu);
        out = (size & 0x80) ? -magnitude : magnitude;
        return true;
    }

    // Zero-terminated UTF-8.
    bool string(juce::String& out) {
        const void* zero = std::memchr(at, 0, left());
        if (zero == nullptr) return false;
        const size_t n = size_t(static_cast<const uint8_t*>(zero) - at);
        if (!juce::CharPointer_UTF8::isValidString(reinterpret_cast<const char*>(at), int(n))) return false;
        out = juce::String::fromUTF8(reinterpret_cast<const char*>(at), int(n));
        at += n + 1;
        return true;
    }

    bool take(size_t n, const uint8_t*& out) {
        if (left() < n) return false;
        out = at;
        at += n;
        return true;
    }

    // One variant; a payload that cannot be read as its marker says gives a void value.
    bool variant(juce::var& out, int depth) {
        int numBytes;
        if (!compressedInt(numBytes)) return false;
        out = juce::var();
        if (numBytes <= 0) return true;
        const uint8_t* window;
        if (!take(size_t(numBytes), window)) return false;
        Reader inner(window + 1, size_t(numBytes) - 1);
        switch (window[0]) {
            case markerInt:
                if (inner.left() >= 4) out = int(juce::ByteOrder::littleEndianInt(inner.at));
                break;
            case markerBoolTrue: out = true; break;
            case markerBoolFalse: out = false; break;
            case markerDouble:
                if (inner.left() >= 8) {
                    const uint64_t bits = juce::ByteOrder::littleEndianInt64(inner.at);
                    double d;
                    std::memcpy(&d, &bits, sizeof(d));
                    out = d;
                }
                break;
            case markerString: {
                const size_t n = inner.left();
                const void* zero = std::memchr(inner.at, 0, n);
                const size_t length = zero != nullptr ? size_t(static_cast<const uint8_t*>(zero) - inner.at) : n;
                const char* text = reinterpret_cast<const char*>(inner.at);
                if (length <= size_t(INT32_MAX) && juce::CharPointer_UTF8::isValidString(text, int(length)))
                    out = juce::String::fromUTF8(text, int(length));
                break;
            }
            case markerInt64:
                if (inner.left() >= 8) out = juce::int64(juce::ByteOrder::littleEndianInt64(inner.at));
                break;
            case markerArray: {
                if (depth >= kMaxArrayDepth) break;
                int count;
                if (!inner.compressedInt(count) || count < 0 || size_t(count) > inner.left()) break;
                juce::Array<juce::var> items;
                for (int i = 0; i < count; ++i) {
                    juce::var item;
                    if (!inner.variant(item, depth + 1)) break;
                    items.add(item);
                }
                out = items;
                break;
            }
            case markerBinary: out = juce::MemoryBlock(inner.at, inner.left()); break;
            case markerUndefined: out = juce::var::undefined(); break;
            default: break;  // an unknown marker: its payload is skipped
        }
        return true;
    }

private:
    const uint8_t* at;
    const uint8_t* end;
};

}  // namespace

juce::ValueTree readStateTree(const void* data, size_t size, const juce::Identifier& wanted,
                              const juce::Array<juce::Identifier>& keys) {
    if (data == nullptr || size == 0 || size > kMaxStateBytes) return {};
    Reader in(static_cast<const uint8_t*>(data), size);
    juce::String type;
    if (!in.string(type) || type.isEmpty() || type != wanted.toString()) return {};
    int numProperties;
    // Each property takes at least 2 bytes (an empty name's terminator and a void variant).
    if (!in.compressedInt(numProperties) || numProperties < 0 || size_t(numProperties) > in.left() / 2) return {};
    juce::ValueTree tree{wanted};
    for (int i = 0; i < numProperties; ++i) {
        juce::String name;
        juce::var value;
        if (!in.string(name) || !in.variant(value, 0)) return {};
        for (const juce::Identifier& key : keys)
            if (key.toString() == name) tree.setProperty(key, value, nullptr);
    }
    return tree;
}

}  // namespace vorna
