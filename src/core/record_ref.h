// A reference to a record whose type only its maker and its reader know.
#pragma once

/// Points at a record that outlives it, and gives it back only as the type it is.
class RecordRef {
public:
    constexpr RecordRef() = default;
    template <typename Record> constexpr RecordRef(const Record* pointer) : record(pointer), type(&type_mark<Record>) {}

    /// Null when there is no record, or one of another type.
    template <typename Record> const Record* as() const {
        return type == &type_mark<Record> ? static_cast<const Record*>(record) : nullptr;
    }

private:
    template <typename Record> static inline char type_mark;

    const void* record = nullptr;
    const char* type = nullptr;
};
