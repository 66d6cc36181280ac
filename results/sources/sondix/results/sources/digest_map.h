#pragma once
// Responses by their SHA-256 digest, each with a number (its publication, or 1 for "seen"), in
// one flat open-addressing table keyed by the digest's first 128 bits: 24 bytes a slot, at least
// half empty, no allocation per response, so that 100,000 responses are looked up in a few
// milliseconds. 128 bits of a cryptographic hash tell responses apart as well as the whole.
#include <QByteArray>
#include <array>
#include <cstdint>
#include <vector>

namespace sondix::results {

class DigestMap {
public:
    // Adds the digest with its number (not 0); false, and nothing changed, when it is there.
    bool insert(const QByteArray& digest, int number);
    // The digest's number; 0 when it is not there.
    int find(const QByteArray& digest) const;
    std::size_t size() const { return count_; }
    void reserve(std::size_t count);

private:
    using Key = std::array<std::uint64_t, 2>;
    struct Slot {
        Key key{};
        int number = 0; // 0: empty
    };
    static Key keyOf(const QByteArray& digest);
    // Where the key is, or the empty slot where it would go.
    static std::size_t at(const std::vector<Slot>& table, const Key& key);
    void grow(std::size_t wanted);

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

} // namespace sondix::results
