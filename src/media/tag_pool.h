// Records that others attach to an object, and that live as long as it does.
#pragma once

#include <memory>
#include <vector>

/// Holds at most one record of each type.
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
