/*
 * Stores and looks up digests by linear probing from the key's first word, wrapping at the end of
 * the table. Insertion grows the table first, so a probe meets an empty slot and ends.
 */
#include "sondix/results/sources/digest_map.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace sondix::results {

DigestMap::Key DigestMap::keyOf(const QByteArray& digest) {
    // A digest shorter than the key leaves the remaining bytes zero.
    Key key{};
    std::memcpy(key.data(), digest.constData(),
                std::min(sizeof key, static_cast<std::size_t>(digest.size())));
    return key;
}

std::size_t DigestMap::at(const std::vector<Slot>& table, const Key& key) {
    // The mask works because table sizes are powers of two: 1024, doubled as needed.
    const std::size_t mask = table.size() - 1;
    std::size_t i = key[0] & mask;
    while (table[i].number != 0 && table[i].key != key)
        i = (i + 1) & mask;
    return i;
}

void DigestMap::grow(std::size_t wanted) {
    std::size_t size = std::max(std::size_t{1024}, slots_.size());
    while (size < wanted)
        size *= 2;
    if (size == slots_.size())
        return;
    std::vector<Slot> bigger(size);
    for (const Slot& slot : slots_) {
        // Positions depend on the mask, so entries are placed anew.
        if (slot.number != 0)
            bigger[at(bigger, slot.key)] = slot;
    }
    slots_.swap(bigger);
}

void DigestMap::reserve(std::size_t count) {
    grow(count * 2);
}

bool DigestMap::insert(const QByteArray& digest, int number) {
    if (number == 0)
        throw std::invalid_argument("a digest's number is not 0");
    const Key key = keyOf(digest);
    if ((count_ + 1) * 2 > slots_.size())
        grow((count_ + 1) * 2);
    Slot& slot = slots_[at(slots_, key)];
    if (slot.number != 0)
        return false;
    slot = {key, number};
    ++count_;
    return true;
}

int DigestMap::find(const QByteArray& digest) const {
    // Without slots the mask would wrap round and the probe would read outside the table.
    if (slots_.empty())
        return 0;
    return slots_[at(slots_, keyOf(digest))].number;
}

} // namespace sondix::results
