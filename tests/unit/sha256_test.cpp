// The SHA-256 that checks the front-end modules: the standard's example messages, lengths at the
// edges of the padding (where the length needs a block of its own), and a stream fed in pieces
// of every kind giving the digest of the whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "frontends/sha256.h"

namespace {

std::string hex(const uint8_t digest[Sha256::DIGEST_BYTES]) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < Sha256::DIGEST_BYTES; i++) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

// The digest of text fed in pieces of pieceBytes (0: in one piece).
std::string digestOf(const std::string& text, size_t pieceBytes = 0) {
    Sha256 sha;
    if (pieceBytes == 0) {
        sha.update(text.data(), text.size());
    } else {
        for (size_t at = 0; at < text.size(); at += pieceBytes)
            sha.update(text.data() + at, std::min(pieceBytes, text.size() - at));
    }
    uint8_t digest[Sha256::DIGEST_BYTES];
    sha.finish(digest);
    return hex(digest);
}

TEST(Sha256Test, KnownMessages) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "m"
         "nopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        // 55 bytes leave room for the length in the last block, 56 do not; 64 fill one block.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.size());
        EXPECT_EQ(digestOf(c.message), c.digest);
    }
}

// A module is read in pieces: a piece that ends inside a block, one that fills a begun block and
// goes on, whole blocks straight after a part of one, all give the digest of the whole.
TEST(Sha256Test, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
    std::string stream;
    for (int i = 0; i < 1000; i++) stream += char(i * 7 + i / 13);
    const std::string whole = digestOf(stream);
    for (size_t piece : {1, 3, 55, 63, 64, 65, 127, 128, 129, 999})
        EXPECT_EQ(digestOf(stream, piece), whole) << "pieces of " << piece;
    Sha256 mixed;
    mixed.update(nullptr, 0);
    mixed.update(stream.data(), 10);
    mixed.update(stream.data() + 10, 200);
    mixed.update(stream.data() + 210, 0);
    mixed.update(stream.data() + 210, stream.size() - 210);
    uint8_t digest[Sha256::DIGEST_BYTES];
    mixed.finish(digest);
    EXPECT_EQ(hex(digest), whole);
}

} // namespace
