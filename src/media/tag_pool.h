// Records that others attach to an object, and that live as long as it does.
#pragma once

#include <memory>
#include <vector>

/// Holds at most one record of each type, found by its type and made on first use with its members' defaults, where
/// a device would name its record by a tag string and be given that many zeroed bytes from a pool of blocks: a tag
/// added twice would be found only the first time, and a block that could not be had would come back as nothing. What
/// goes with a mounted image is not a pool either but the slot's list of blocks (`image_malloc`), which goes with it.
class TagPool {
public:
    /// The record of this type, which is made on first use.
    /// Devices look their state up at every access, so the search is kept small enough to be inlined.
    template <typename Record> Record& get() {
        for (const Tag& tag : tags)
            if (tag.identity == &identity<Record>) [[likely]]
                return *static_cast<Record*>(tag.record.get());
        return make<Record>();
    }

private:
    template <typename Record> static inline char identity = 0; // only its address is used

    template <typename Record> [[gnu::noinline]] Record& make() {
        const auto record = std::make_shared<Record>();
        tags.push_back({&identity<Record>, record});
        return *record;
    }

    struct Tag {
        const void* identity;
        std::shared_ptr<void> record;
    };
    std::vector<Tag> tags;
};
