// Checks, without running a system, that its ROMs, disks and samples are there and correct.
#pragma once

#include "core/driver.h"
#include "files/hash.h"

enum class AuditStatus {
    CORRECT,
    NEEDS_REDUMP, ///< correct, but the known dump is bad
    NOT_FOUND,
    NOT_FOUND_NO_DUMP,
    NOT_FOUND_OPTIONAL,
    FOUND_NO_DUMP,
    WRONG_CHECKSUM,
    WRONG_LENGTH,
    DISK_CORRECT,
    DISK_OUT_OF_MEMORY, ///< the disk could not be opened for want of memory
    DISK_NOT_FOUND,
    DISK_WRONG_CHECKSUM,
};

struct AuditRecord {
    const char* name = "";
    u32 expected_length = 0;
    u32 found_length = 0;
    HashString expected_hash;
    HashString found_hash;
    AuditStatus status = AuditStatus::NOT_FOUND;
};

/// From the best to the worst.
enum class Verdict { CORRECT, MISSING_OPTIONAL, BEST_AVAILABLE, INCORRECT, NOT_FOUND };

struct Verification {
    Verdict verdict = Verdict::CORRECT;
    std::string report; ///< some lines on each problem
};

/// A record for each file of the ROM list; nothing when neither the system nor its parent has a set at all.
std::optional<std::vector<AuditRecord>> AuditRomSet(const SystemDriver& system);
Verification VerifyRomSet(const SystemDriver& system);

/// A set counts as present only when it has at least one ROM that the parent does not share.
bool RomsetMissing(const SystemDriver& system);
bool RomInSet(const SystemDriver& system, std::string_view hash);

/// The samples that are missing; nothing when the system needs some and has no set at all.
std::optional<std::vector<std::string>> AuditSampleSet(const SystemDriver& system);
Verification VerifySampleSet(const SystemDriver& system);
