/*
 * Runs NodeIdTable beside a std::map over sequences of ids and expects the same answers from both,
 * except that the table lists its entries in the order their ids first came. The sequences mix
 * dense, negative, repeated and widely spaced ids, since the table does not store them all in one
 * way. A last test follows single entries through operator[] and across such a change of storage.
 */
#include "document/NodeIdTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Stand-in node addresses: the table only stores them.
Node* FakeNode(size_t number) { return reinterpret_cast<Node*>(16 * (number + 1)); }

// One run of the parameterised test. The name becomes part of the test's name, so it has to be
// unique and made of letters and digits.
struct IdPattern {
    const char* name;
    std::vector<int32_t> ids;  // in the order they are entered, repeats included
    // Only a hint: 0 makes the table grow by itself, and the empty pattern reserves room that it
    // never uses.
    size_t reserve;
};

// A negative step counts down: Range(2999, 3000, -1) ends at 0. The caller keeps first + i * step
// within int32_t; the widest use here ends at 499 * 1048576 = 523239424.
std::vector<int32_t> Range(int32_t first, int32_t count, int32_t step) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < count; ++i) ids.push_back(first + i * step);
    return ids;
}

std::vector<int32_t> Joined(std::vector<int32_t> a, const std::vector<int32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class IdPatterns : public testing::TestWithParam<IdPattern> {};

// Whatever the ids, the table answers like an ordered map and lists its entries
// in the order the ids first came.
TEST_P(IdPatterns, AnswerLikeAMapInFirstComeOrder) {
    const IdPattern& pattern = GetParam();
    NodeIdTable table;
    table.reserve(pattern.reserve);
    std::map<int32_t, Node*> expected;
    std::vector<int32_t> firstCome;
    for (size_t i = 0; i < pattern.ids.size(); ++i) {
        int32_t id = pattern.ids[i];
        // Must come before expected[id] is written, or no id would look new.
        if (!expected.count(id)) firstCome.push_back(id);
        // Each entry gets a different address, so a stale one shows. In "Repeated", id 10 comes at
        // steps 10 and 50: it ends with FakeNode(50) but keeps its place as the eleventh entry.
        table[id] = FakeNode(i);  // a later entry of an id replaces the earlier one
        expected[id] = FakeNode(i);
    }
    // An ASSERT, because the loop below indexes firstCome once for each table entry and must not
    // run past its end.
    ASSERT_EQ(table.size(), expected.size());
    size_t place = 0;
    for (const auto& entry : table) {
        EXPECT_EQ(entry.first, firstCome[place++]);
        EXPECT_EQ(entry.second, expected.at(entry.first));
    }
    for (const auto& [id, node] : expected) {
        EXPECT_EQ(table.at(id), node) << id;
        EXPECT_EQ(table.count(id), 1u);
        ASSERT_NE(table.find(id), table.end());
    }
    const int32_t absent[] = {-7,
                              -1,
                              1 << 20,
                              std::numeric_limits<int32_t>::max(),
                              std::numeric_limits<int32_t>::min(),
                              999999};
    for (int32_t id : absent) {
        // Some patterns do contain one of these ids: "Negative" has -7 and -1, and "Sparse" has 1
        // << 20.
        if (expected.count(id)) continue;
        EXPECT_EQ(table.count(id), 0u) << id;
        EXPECT_EQ(table.find(id), table.end());
        EXPECT_THROW(table.at(id), std::out_of_range);
    }
}

// In "DenseThenFar" the id 5 returns after the far one and must find its old entry. The other
// mixed pattern goes on with dense ids after the far one, 100 + 1 + 2000 = 2101 in all.
INSTANTIATE_TEST_SUITE_P(
    NodeIdTable, IdPatterns,
    testing::Values(IdPattern{"Ascending", Range(0, 3000, 1), 3000},
                    IdPattern{"Descending", Range(2999, 3000, -1), 0},
                    IdPattern{"Repeated", Joined(Range(0, 50, 1), Range(10, 20, 1)), 70},
                    IdPattern{"Negative", Range(-500, 1000, 1), 1000},
                    IdPattern{"Sparse", Range(0, 500, 1 << 20), 500},
                    IdPattern{"DenseThenFar", Joined(Range(0, 2000, 1), {2000000000, 5}), 0},
                    IdPattern{
                        "DenseThenFarThenDense",
                        Joined(Joined(Range(0, 100, 1), {std::numeric_limits<int32_t>::min()}),
                               Range(100, 2000, 1)),
                        2101},
                    IdPattern{"Empty", {}, 10}),
    [](const testing::TestParamInfo<IdPattern>& info) { return std::string(info.param.name); });

// As with std::map, operator[] enters an unknown id with a null node, so merely reading table[42]
// makes the size 1; the later uses of 42 add nothing.
TEST(NodeIdTable, EnteringAnIdAnswersItsPlaceAsNull) {
    NodeIdTable table;
    EXPECT_EQ(table[42], nullptr);
    EXPECT_EQ(table.size(), 1u);
    table[42] = FakeNode(1);
    EXPECT_EQ(table[42], FakeNode(1));
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table[-42], nullptr);  // from here on the table hashes its ids
    table[-42] = FakeNode(2);
    // The entry made before the change of storage must survive it.
    EXPECT_EQ(table.at(42), FakeNode(1));
    EXPECT_EQ(table.at(-42), FakeNode(2));
}

}  // namespace
