// The print command: the page image obtained once, painted from the current drawing and sent to
// an FX-class dot-matrix printer as bit-image graphics, three passes per band of 24 dot rows.
#pragma once

#include <cstdint>

constexpr int PRINT_STREAM_BYTES = 215361;
constexpr int16_t PRINT_NO_MEMORY = -200;

void printChart();
int16_t printPage();
void sendBitmap();
uint8_t pinByte(int16_t byteColumn, int16_t row, int16_t pass);
// Hands one byte to the printer the set-up chose.
void printerPutByte(int16_t value);
