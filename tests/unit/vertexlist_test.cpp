// The vertex list: pen-up insertion, codes and pens, the end marker, the add limit and the full
// state it reports to the writers' caller, and obtaining the arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/vertexlist.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "support/fixture.h"

namespace {

class VertexListTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        allocateVertexList();
        startVertexList();
    }

    // The list as if it were filled up to count, its last vertex at (1, 2, 3).
    static void fillTo(int16_t count) {
        vertexList.count = count;
        vertexList.x[count - 1] = 1.0f;
        vertexList.y[count - 1] = 2.0f;
        vertexList.z[count - 1] = 3.0f;
        vertexList.code[count] = CODE_END;
    }
};

TEST_F(VertexListTest, StartPutsPivotAndFirstPointAtTheBackCentre) {
    EXPECT_EQ(vertexList.count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(vertexList.x[i], 0.0f);
        EXPECT_EQ(vertexList.y[i], 0.0f);
        EXPECT_EQ(vertexList.z[i], 1000.0f);
    }
    EXPECT_EQ(vertexList.code[0], CODE_PIVOT);
    EXPECT_EQ(vertexList.code[1], CODE_LINE);
    EXPECT_EQ(vertexList.code[2], CODE_END);
    EXPECT_EQ(vertexList.pivot[2], 1000.0f);
}

TEST_F(VertexListTest, StrokeFromTheLastVertexNeedsNoPenUp) {
    setColor(7);
    moveTo(0.0, 0.0, 1000.0);
    EXPECT_EQ(addVertex(CODE_LINE, 5.0, 6.0, 7.0), 3);
    EXPECT_EQ(vertexList.x[2], 5.0f);
    EXPECT_EQ(vertexList.pen[2], 7);
    EXPECT_EQ(vertexList.code[2], CODE_LINE);
    EXPECT_EQ(vertexList.code[3], CODE_END);
    EXPECT_EQ(vertexList.pen[3], PEN_UP);

    // A point equal to the last vertex once rounded to single precision, and -0.0 against 0.0.
    addVertex(CODE_LINE, 0.1, -0.0, 1.0);
    moveTo(0.1000000001, 0.0, 1.0);
    EXPECT_EQ(addVertex(CODE_LINE, 2.0, 2.0, 2.0), 5);
}

TEST_F(VertexListTest, FaceStoresItsFirstCornerAsPenUpWithTheFaceCode) {
    setColor(7);
    moveTo(0.0, 0.0, 1000.0);
    addVertex(CODE_LINE, 1.0, 1.0, 1000.0); // slot 2, continuing from vertex 1
    setColor(12);
    moveTo(10.0, 0.0, 1000.0);
    addVertex(CODE_FACE, 20.0, 0.0, 1000.0);
    addVertex(CODE_FACE, 20.0, 10.0, 1000.0);
    EXPECT_EQ(addVertex(CODE_FACE, 10.0, 10.0, 1000.0), 7);

    EXPECT_EQ(vertexList.code[2], CODE_LINE); // the line keeps its code
    EXPECT_EQ(vertexList.pen[2], 7);
    EXPECT_EQ(vertexList.x[3], 10.0f);
    EXPECT_EQ(vertexList.pen[3], PEN_UP);
    for (int i = 3; i <= 6; ++i) EXPECT_EQ(vertexList.code[i], CODE_FACE) << i;
    for (int i = 4; i <= 6; ++i) EXPECT_EQ(vertexList.pen[i], 12) << i;
    EXPECT_EQ(vertexList.code[7], CODE_END);
    EXPECT_EQ(vertexList.currentPoint[1], 10.0f);
}

TEST_F(VertexListTest, LastStrokeWithPenUpFillsTheListToTheLimit) {
    fillTo(7496);
    setColor(7);
    moveTo(9.0, 9.0, 9.0);
    EXPECT_EQ(addVertex(CODE_LINE, 4.0, 4.0, 4.0), 7498);
    EXPECT_EQ(vertexList.pen[7496], PEN_UP);
    EXPECT_EQ(vertexList.x[7497], 4.0f);
    EXPECT_EQ(vertexList.code[7498], CODE_END);
    EXPECT_EQ(vertexList.pen[7498], PEN_UP);
}

TEST_F(VertexListTest, RefusalChangesNothingAndIsReportedWithoutAScreen) {
    fillTo(7497);
    setColor(12);
    moveTo(1.0, 2.0, 3.0); // no pen-up needed: refused all the same
    std::vector<float> x(vertexList.x, vertexList.x + VERTEX_CAPACITY);
    std::vector<int16_t> code(vertexList.code, vertexList.code + VERTEX_CAPACITY);
    std::vector<int16_t> pen(vertexList.pen, vertexList.pen + VERTEX_CAPACITY);
    EXPECT_FALSE(vertexListFull());

    // The list neither draws nor waits: the key stays queued and the screen is as it was.
    pcPushKey('x');
    const uint64_t screenBefore = pcVideoChanges();
    EXPECT_EQ(addVertex(CODE_LINE, 5.0, 5.0, 5.0), ADD_VERTEX_REFUSED);
    EXPECT_TRUE(vertexListFull());
    for (int k = 0; k < 300; ++k)
        EXPECT_EQ(addVertex(CODE_FACE, 6.0, 6.0, 6.0), ADD_VERTEX_REFUSED);
    EXPECT_EQ(pcKeysQueued(), 1u);
    EXPECT_EQ(pcVideoChanges(), screenBefore);

    EXPECT_EQ(vertexList.count, 7497);
    EXPECT_EQ(vertexList.currentPoint[0], 1.0f);
    EXPECT_EQ(vertexList.currentColor, 12);
    EXPECT_TRUE(std::equal(x.begin(), x.end(), vertexList.x));
    EXPECT_TRUE(std::equal(code.begin(), code.end(), vertexList.code));
    EXPECT_TRUE(std::equal(pen.begin(), pen.end(), vertexList.pen));

    // The next build starts with a list that is not full, and reports a refusal again.
    startVertexList();
    EXPECT_FALSE(vertexListFull());
    moveTo(0.0, 0.0, 1000.0);
    EXPECT_EQ(addVertex(CODE_LINE, 5.0, 5.0, 5.0), 3);
    EXPECT_FALSE(vertexListFull());
    fillTo(7497);
    EXPECT_EQ(addVertex(CODE_LINE, 5.0, 5.0, 5.0), ADD_VERTEX_REFUSED);
    EXPECT_TRUE(vertexListFull());
    vertexListStartValues();
    EXPECT_FALSE(vertexListFull());
}

TEST_F(VertexListTest, ArraysAreObtainedOnceAndStartZeroFilled) {
    float* x = vertexList.x;
    int16_t* pen = vertexList.pen;
    EXPECT_TRUE(allocateVertexList());
    EXPECT_EQ(vertexList.x, x);
    EXPECT_EQ(vertexList.pen, pen);

    addVertex(CODE_LINE, 3.0, 3.0, 3.0);
    vertexListStartValues();
    EXPECT_EQ(vertexList.count, 0);
    EXPECT_EQ(vertexList.x, x);
    for (int i = 0; i < VERTEX_CAPACITY; ++i) {
        ASSERT_EQ(vertexList.z[i], 0.0f) << i;
        ASSERT_EQ(vertexList.code[i], 0) << i;
    }
}

} // namespace
