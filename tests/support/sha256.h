// SHA-256 of a byte string, for tests that pin down a long output (a printer stream) by its digest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(const uint8_t* data, size_t length);
inline std::string sha256Hex(const std::string& bytes) {
    return sha256Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
