// The view: two whole-degree angles and a perspective number, the texts of the current and the
// previous view for the chart screen's messages, and the projection of the vertex list.
#pragma once

#include <cstdint>

constexpr int ANGLE_TEXT_SIZE = 4;

struct ViewSettings {
    float horizontalSin, horizontalCos;
    float verticalSin, verticalCos;
    char horizontalText[ANGLE_TEXT_SIZE];
    char previousHorizontalText[ANGLE_TEXT_SIZE];
    char savedHorizontalText[ANGLE_TEXT_SIZE];
    char verticalText[ANGLE_TEXT_SIZE];
    char previousVerticalText[ANGLE_TEXT_SIZE];
    int16_t perspectiveNumber;
    int16_t previousPerspectiveNumber;
    float perspectiveOffset;
    float startHorizontalAngle;
    float startVerticalAngle;
};

struct ProjectionBounds {
    float minX, maxX, minY, maxY;
};

extern ViewSettings viewSettings;
extern ProjectionBounds projectionBounds;

void initViewSettings();
void setHorizontalAngle(int16_t degrees);
void setVerticalAngle(int16_t degrees);
void setPerspectiveNumber(int16_t n);
void projectVertexList();
// The perspective division of a rotated point.
void projectPoint(float x, float y, float z, float* screenX, float* screenY);
