// Stock drawn LFO shapes: every shape loads valid and canonical; field normalising and record sizes.
#include "lfo/stock_shapes.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <set>
#include <vector>

namespace {

using Field = std::vector<uint8_t>;

constexpr uint8_t kJunk = 0xa5;

int32_t point_x(const Field& f, int32_t i) {
    return f[1 + i * DRAWN_POINT_BYTES] | (f[2 + i * DRAWN_POINT_BYTES] << 8);
}

// A field whose every byte after the count is non-zero.
Field junk_field(uint8_t count) {
    Field f(DRAWN_SHAPE_BYTES);
    f[0] = count;
    for (int32_t i = 1; i < DRAWN_SHAPE_BYTES; ++i) f[i] = static_cast<uint8_t>(i * 37 + 11) | 1;
    return f;
}

TEST(StockShapes, EveryShapeLoadsValidAndCanonical) {
    std::set<Field> seen;
    for (int32_t index = 0; index < STOCK_SHAPE_COUNT; ++index) {
        SCOPED_TRACE(index);
        Field f(DRAWN_SHAPE_BYTES, kJunk);
        ASSERT_TRUE(stock_shape_load(index, f.data()));

        const int32_t n = f[0];
        ASSERT_GE(n, 2);
        ASSERT_LE(n, DRAWN_SHAPE_MAX_POINTS);
        EXPECT_EQ(point_x(f, 0), 0);
        EXPECT_EQ(point_x(f, n - 1), 65535);
        for (int32_t i = 1; i < n; ++i) EXPECT_GT(point_x(f, i), point_x(f, i - 1)) << "point " << i;
        for (int32_t i = 1 + n * DRAWN_POINT_BYTES; i < DRAWN_SHAPE_BYTES; ++i)
            EXPECT_EQ(f[i], 0) << "byte " << i;

        Field normalised = f;
        drawn_shape_normalise(normalised.data());
        EXPECT_EQ(normalised, f);
        EXPECT_EQ(drawn_shape_record_size(f.data()), 1 + n * DRAWN_POINT_BYTES);

        EXPECT_TRUE(seen.insert(f).second) << "same points as an earlier shape";
    }
}

TEST(StockShapes, OutOfRangeIndexLeavesFieldUntouched) {
    for (int32_t index : {-1, STOCK_SHAPE_COUNT, 1000, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(index);
        Field f = junk_field(7);
        const Field before = f;
        EXPECT_FALSE(stock_shape_load(index, f.data()));
        EXPECT_EQ(f, before);
    }
}

struct NormaliseCase {
    uint8_t count;
    uint8_t expect_count;
    int32_t kept_bytes;  // bytes, from the start, that keep their value (count byte aside)
};

TEST(DrawnShape, NormaliseCases) {
    const NormaliseCase cases[] = {
        {0, 0, 1},     // no shape: everything after the count zeroed
        {1, 0, 1},     // one point is no shape
        {2, 2, 11},
        {3, 3, 16},    // junk after the third point zeroed
        {17, 17, 86},  // all points used: nothing to clear
        {18, 0, 1},
        {255, 0, 1},
    };
    for (const NormaliseCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.count));
        Field f = junk_field(c.count);
        const Field before = f;
        drawn_shape_normalise(f.data());
        EXPECT_EQ(f[0], c.expect_count);
        for (int32_t i = 1; i < DRAWN_SHAPE_BYTES; ++i)
            EXPECT_EQ(f[i], i < c.kept_bytes ? before[i] : 0) << "byte " << i;
    }
}

TEST(DrawnShape, RecordSize) {
    const struct {
        uint8_t count;
        int32_t size;
    } cases[] = {{0, 1}, {1, 1}, {2, 11}, {3, 16}, {16, 81}, {17, 86}, {18, 1}, {255, 1}};
    for (const auto& c : cases) {
        Field f = junk_field(c.count);
        EXPECT_EQ(drawn_shape_record_size(f.data()), c.size) << "count " << static_cast<int>(c.count);
    }
}

}  // namespace
