// The program's identity on screen: the three-row header of every menu screen and the boxed
// title screen shown while the chart is computed.
#pragma once

void drawHeader(const char* title);
void showTitleScreen();
