// Records that others attach to an object, and that live as long as it does.
#pragma once

#include <memory>
#include <vector>

/// Holds at most one record of each type.
class TagPool {
public:
    /// The record of this type, which is made on first use.
    template <typename Record> Record& get() {
        static char identity;
        for (const Tag& tag : tags)
            if (tag.identity == &identity) return *static_cast<Record*>(tag.record.get());
        const auto record = std::make_shared<Record>();
        tags.push_back({&identity, record});
        return *record;
    }

private:
    struct Tag {
        const void* identity;
        std::shared_ptr<void> record;
    };
    std::vector<Tag> tags;
};
