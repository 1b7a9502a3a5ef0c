// Out-of-range numbers, indexes and byte counts at every entry point built so far.
#include "engine_fixture.h"
#include "synth/edit_state.h"
#include "synth/param_table.h"

namespace {

using BadInput = Engine;

// Valid numbers end at 424, so 425 is the first one past the end; the extremes catch index
// arithmetic that overflows.
const int32_t kBadParams[] = {-1, 425, 426, 1000, INT32_MAX, INT32_MIN};

TEST_F(BadInput, ParameterNumbersOutOfRangeReadAsNothingAndWriteNothing) {
    // Copies the image, since edit().image changes in place and could not be compared with itself
    // later.
    const std::vector<uint8_t> image(edit().image, edit().image + PATCH_BYTES);
    for (int32_t p : kBadParams) {
        SCOPED_TRACE(p);
        EXPECT_EQ(sw_value(p), 0);
        EXPECT_EQ(sw_steps(p), 0);
        EXPECT_EQ(sw_get_plain(p), NO_PLAIN);
        EXPECT_EQ(text(p), "");
        EXPECT_EQ(sw_changed(p), 0);
        EXPECT_EQ(sw_choice_name(p, 0), nullptr);
        EXPECT_EQ(sw_record(p), 0);
        const uint32_t gen = sw_gen();
        EXPECT_EQ(sw_set_value(p, 100), 0);
        sw_set_plain(p, 100);
        sw_adjust(p, 1);
        EXPECT_EQ(sw_gen(), gen);
    }
    EXPECT_EQ(std::vector<uint8_t>(edit().image, edit().image + PATCH_BYTES), image);
}

TEST_F(BadInput, ClearingAnOutOfRangeMarkClearsAll) {
    sw_set_plain(A_LEVEL, 0);
    // An out-of-range number means every mark here, not no mark, so a caller must not pass an
    // unchecked index to clear a single one.
    sw_clear_changed(-1);
    EXPECT_EQ(marked(), std::vector<int32_t>{});
    sw_set_plain(A_LEVEL, 0);
    sw_clear_changed(425);
    EXPECT_EQ(marked(), std::vector<int32_t>{});
}

// Every entry point that consumes a byte count, called with the buffer full of one valid record
// after another.
struct ByteConsumer {
    const char* name;
    // A plain function pointer: entry points with other signatures are wrapped in lambdas without
    // captures, which convert to it.
    int32_t (*call)(int32_t n);
};

const ByteConsumer kByteConsumers[] = {
    {"sw_apply", [](int32_t n) { return sw_apply(n, 0); }},
    {"sw_apply with reset", [](int32_t n) { return sw_apply(n, 1); }},
    {"sw_decode", sw_decode},
    {"sw_seq_decode", sw_seq_decode},
    {"sw_midimap_decode", [](int32_t n) { return sw_midimap_decode(sw_buf(), n); }},
};

// What a call leaves: its result, the patch, its counters and its marks.
struct AfterCall {
    // Results are compared as a whole, so a bad count must match the reference call in side
    // effects as well as in its return value.
    int32_t result;
    std::vector<uint8_t> image;
    uint32_t changes, generation;
    std::vector<int32_t> marks;
    bool operator==(const AfterCall& o) const {
        return result == o.result && image == o.image && changes == o.changes && generation == o.generation &&
               marks == o.marks;
    }
};

AfterCall call_on_fresh_engine(const ByteConsumer& c, int32_t n) {
    // Each call starts from the default sound; otherwise earlier calls would show up in the
    // counters and marks.
    start_on_default_sound();
    const uint8_t level_record[4] = {4, 2, 1, 1};
    // Repeating the record fills the buffer to its end, so a count that is clamped correctly still
    // finds valid data throughout.
    for (int32_t i = 0; i < sw_buf_size(); ++i) sw_buf()[i] = level_record[i % 4];
    const int32_t result = c.call(n);
    return {result, std::vector<uint8_t>(edit().image, edit().image + PATCH_BYTES), sw_gen(), edit().generation,
            Engine::marked()};
}

TEST_F(BadInput, ByteCountsAreClampedToTheExchangeBuffer) {
    // A negative count reads nothing, as an empty input does; a count beyond the buffer reads the
    // buffer.
    start_on_default_sound();
    const int32_t default_level = sw_get_plain(A_LEVEL);
    for (const ByteConsumer& c : kByteConsumers) {
        // Counts of zero and of the full buffer are the references: negative counts must behave
        // like the first, larger ones like the second.
        const AfterCall empty = call_on_fresh_engine(c, 0), full = call_on_fresh_engine(c, sw_buf_size());
        for (int32_t n : {-1, -4, -8192, INT32_MIN}) EXPECT_TRUE(call_on_fresh_engine(c, n) == empty) << c.name << " " << n;
        for (int32_t n : {8193, 1 << 20, INT32_MAX}) EXPECT_TRUE(call_on_fresh_engine(c, n) == full) << c.name << " " << n;
    }
    call_on_fresh_engine(kByteConsumers[0], -4);
    EXPECT_EQ(sw_get_plain(A_LEVEL), default_level) << "nothing applied";
    call_on_fresh_engine(kByteConsumers[0], INT32_MAX);
    // The record's last two bytes, 1 and 1, form the value 257. Scaled to 0..10000 with rounding,
    // that is 39.
    EXPECT_EQ(sw_get_plain(A_LEVEL), (257 * 10000 + 32767) / 65535) << "the whole buffer applied";
    EXPECT_EQ(sw_apply(1, 0), 0) << "a lone byte is no record";
    EXPECT_EQ(sw_decode(3), -1);
}

TEST_F(BadInput, IndexesOutOfRange) {
    for (int32_t i : {-1, 2, 24, INT32_MIN}) {
        EXPECT_EQ(sw_harm(i, 0), 0) << i;
        // As a second index 2 is valid, so values from 2 up are replaced by 24, the first one out
        // of range; negative ones are used as they are.
        EXPECT_EQ(sw_harm(0, i < 2 ? i : 24), 0) << i;
    }
    const std::vector<uint8_t> image(edit().image, edit().image + PATCH_BYTES);
    sw_set_harm(2, 0, 1, 1);
    sw_set_harm(-1, 0, 1, 1);
    sw_set_harm(0, 24, 1, 1);
    sw_set_harm(0, -1, 1, 1);
    for (int32_t k : {-1, 4, INT32_MAX}) {
        EXPECT_EQ(sw_lfo_drawn(k), nullptr);
        sw_set_lfo_drawn(k);
    }
    EXPECT_EQ(std::vector<uint8_t>(edit().image, edit().image + PATCH_BYTES), image);
    for (int32_t d : {-1, 102, INT32_MAX}) EXPECT_EQ(sw_dest_ready(d), 0) << d;
    // The last valid pair of indexes, to show that the write goes through here and that only the
    // values are clamped.
    sw_set_harm(1, 23, 999, -5);
    EXPECT_EQ(sw_harm(1, 23), 255) << "level clamps to 255, phase to 0";
    EXPECT_TRUE(sw_changed(B_HARM));
}

TEST_F(BadInput, DrawnShapesFromTheBufferAreNormalised) {
    for (int i = 0; i < 86; ++i) sw_buf()[i] = 0xAB;
    sw_buf()[0] = 3;
    clear_marks();
    sw_set_lfo_drawn(1);
    const uint8_t* shape = sw_lfo_drawn(1);
    EXPECT_EQ(shape[0], 3);
    EXPECT_EQ(shape[15], 0xAB);
    // A shape is a count byte and five bytes per point, so three points use bytes 0 to 15; what
    // lies behind them is cleared instead of keeping the 0xAB from the buffer.
    for (int i = 16; i < 86; ++i) EXPECT_EQ(shape[i], 0) << i;
    EXPECT_EQ(marked(), std::vector<int32_t>{L2_DRAWN});
    // The 86 bytes hold at most 17 points, so 18 is one too many. For these counts byte 5 reads 0
    // although the buffer holds 0xAB there, so its points were not taken over.
    for (uint8_t count : {1, 18, 255}) {
        sw_buf()[0] = count;
        sw_set_lfo_drawn(1);
        EXPECT_EQ(text(L2_DRAWN), "POINTS") << int(count);
        EXPECT_EQ(sw_lfo_drawn(1)[5], 0);
    }
}

TEST_F(BadInput, TextsNeverOutgrowTheirBufferAndTheNextTextOverwrites) {
    const char* first = sw_text(A_TABLE);
    // The text must be copied before the next sw_text() call, which writes to the same memory.
    const std::string before = first;
    const char* second = sw_text(CUTOFF);
    EXPECT_EQ(first, second) << "one static text buffer";
    EXPECT_EQ(before, "DEFAULT");
    EXPECT_EQ(std::string(second), "2.06 kHz");
    for (int32_t p = 0; p < 425; ++p)
        for (int32_t knob : {0, 1, 32768, 65534, 65535}) {
            sw_set_value(p, knob);
            // Fewer than 64 characters leaves room for the terminating zero within 64 bytes.
            EXPECT_LT(std::string(sw_text(p)).size(), 64u) << p;
        }
}

}  // namespace
