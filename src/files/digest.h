// Running SHA-1 and MD5 digests, for data that arrives in pieces.
#pragma once

#include "files/hash.h"

#include <md5.h>
#include <nettle/sha1.h>

class Sha1 {
public:
    Sha1() { sha1_init(&context); }

    void add(std::span<const u8> data) {
        // An empty span may carry a null pointer, which is kept from the library; skipping it
        // leaves the digest unchanged.
        if (!data.empty()) {
            sha1_update(&context, data.size(), data.data());
        }
    }

    // Nettle's sha1_digest also resets the context, so a later add starts a new message.
    Sha1Digest finish() {
        Sha1Digest digest;
        sha1_digest(&context, digest.size(), digest.data());
        return digest;
    }

private:
    sha1_ctx context;
};

class Md5 {
public:
    Md5() { MD5Init(&context); }

    void add(std::span<const u8> data) {
        if (!data.empty()) {
            MD5Update(&context, data.data(), data.size());
        }
    }

    // Call once, after the last add: unlike sha1_digest, MD5Final does not make the context ready
    // for another message.
    Md5Digest finish() {
        Md5Digest digest;
        MD5Final(digest.data(), &context);
        return digest;
    }

private:
    MD5_CTX context;
};
