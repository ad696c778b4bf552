// SHA-256 of a byte stream, fed in pieces of any size: the loader of the front-end modules checks
// a module's bytes against the digest the build recorded before it lets the system load them.
#pragma once

#include <cstddef>
#include <cstdint>

class Sha256 {
  public:
    static constexpr size_t DIGEST_BYTES = 32;

    Sha256();
    // Adds size bytes at data to the stream (size 0 adds nothing; data may then be nullptr).
    void update(const void* data, size_t size);
    // Writes the digest of the whole stream into digest. The object is spent: it must not be
    // updated or finished again.
    void finish(uint8_t digest[DIGEST_BYTES]);

  private:
    void compress(const uint8_t block[64]);

    uint32_t state_[8];
    uint8_t block_[64];
    size_t blockUsed_ = 0;
    uint64_t totalBytes_ = 0;
};
