// The history and high-score databases, and hash strings.
#include "fuzz.h"

#include "base/byte_writer.h"
#include "core/high_scores.h"
#include "files/datafile.h"
#include "files/hash.h"
#include "support/bench_machine.h"
#include "support/scratch.h"

// Writes each input to one file that the history and high-score readers both take as their
// database, then handles the same bytes as the text of a hash string.
std::vector<std::vector<u8>> fuzz_seeds() {
    return {
        ByteWriter().text("$info=bench,other\n$bio\n\nText, more\r\n\r\n$kalp\n\nNotes\n\n$end\n").data,
        ByteWriter().text("bench:\n0:100:3:aa:bb\n0:ffff:2:0:ff\n").data,
        ByteWriter().text("c:352441c2#m:900150983cd24fb0d6963f7d28e17f72#$BD$").data,
    };
}

void fuzz_one(std::span<const u8> input) {
    static const ScratchFolder scratch;
    static const BenchMachine bench(CPU_Z80);
    history_filename = kalpinfo_filename = db_filename = scratch.path() + "/input.dat";
    write_file(db_filename, input);

    constexpr std::string_view names[] = {"bench"};
    // The path is the same for every input, so what the cache holds from the last one must go
    // before loading.
    datafile_cache_clear();
    load_history(names, 100);

    hs_open("bench");
    hs_init();
    hs_update();

    HashString hash(as_text(input));
    hash_verify_string(hash);
    hash_data_is_equal(hash, hash_data_print(hash));
    // An input without a CRC gets 0 put in, so the insertion runs either way.
    hash_data_insert_crc(hash, hash_data_extract_crc(hash).value_or(0));
}
