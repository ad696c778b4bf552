// The tests read the program's pictures with the PNG reader the build's icon tool has
// (tools/png_reader.h), which the test support library compiles.
#pragma once

#include "../../tools/png_reader.h"
