// Reading back base64 (RFC 4648's alphabet, + and /), as the terminal's PNG pictures carry their
// files.
#pragma once

#include <string>

// The bytes that text encodes, up to its padding. Characters outside the alphabet are taken for
// '/': the tests decode what the program wrote, and compare the result whole.
std::string decodeBase64(const std::string& text);
