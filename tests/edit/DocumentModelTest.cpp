// The document model's ids through adopt, take and insert: the later of two
// elements of one id is the one the id names, as the loader connects them,
// and a taken id is never handed out again while undo could bring it back.
#include "edit/DocumentModel.h"

#include <gtest/gtest.h>

#include "graph/ValueNode.h"

namespace {

class DocumentModelTest : public ::testing::Test {
protected:
    void TearDown() override { model.Free(); }
    Node* Make() { return new StaticValueNode<FloatType>(); }

    DocumentModel model;
};

TEST_F(DocumentModelTest, TheLaterOfTwoElementsOfAnIdIsTheOneItNames) {
    Node* earlier = Make();
    Node* other = Make();
    Node* later = Make();
    model.Adopt({{5, earlier}, {9, other}, {5, later}});
    EXPECT_EQ(model.Find(5), later);
    EXPECT_EQ(*model.IdOf(earlier), 5);
    EXPECT_EQ(model.PlaceOf(5), 2u);

    const DocumentNode taken = model.Take(2);
    EXPECT_EQ(taken.node, later);
    EXPECT_EQ(model.Find(5), earlier) << "the earlier element is named again";
    EXPECT_EQ(model.IdOf(later), nullptr);
    model.Insert(2, taken);
    EXPECT_EQ(model.Find(5), later);
    // Put back before the earlier one, it is no longer the later.
    model.Insert(0, model.Take(2));
    EXPECT_EQ(model.Find(5), earlier);
}

TEST_F(DocumentModelTest, NewIdsStayAboveEveryIdHeld) {
    model.Adopt({{3, Make()}, {40, Make()}});
    EXPECT_EQ(model.NextId(), 41);
    const DocumentNode taken = model.Take(model.PlaceOf(40));
    EXPECT_EQ(model.NextId(), 41) << "40 may come back by undo";
    model.Insert(model.Size(), {41, Make()});
    EXPECT_EQ(model.NextId(), 42);
    model.Insert(1, taken);
    EXPECT_EQ(model.Find(40), taken.node);
    EXPECT_EQ(model.Find(7), nullptr);
}

}  // namespace
