// Streaming a zip member and a disk's hunks, beside zlib alone on the same deflated bytes in memory: by time, and
// by the instructions that each of the two takes.
#include "benchmark.h"

#include "base/text.h"
#include "files/chd_format.h"
#include "files/zip.h"
#include "support/disk_image.h"
#include "support/scratch.h"

#include <chrono>

namespace {

constexpr u32 SIZE = 2_MiB;
constexpr u32 HUNK = 4096;
constexpr int ROUNDS = 9;

/// Like program code: phrases of a few bytes, drawn from a small stock.
std::vector<u8> compressible_data() {
    const std::vector<u8> stock = random_bytes(1024, 1);
    std::vector<u8> data;
    for (const u8 choice : random_bytes(SIZE / 2, 2))
        data.insert(data.end(), stock.begin() + choice * 3, stock.begin() + choice * 3 + 2 + choice % 5);
    data.resize(SIZE);
    return data;
}

double seconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Compares the best times of both, and counts the instructions of one: zlib's alone, for a count to set beside ours.
u64 compare(const std::function<void()>& ours, const std::vector<std::vector<u8>>& streams, bool count_zlib) {
    std::vector<u8> output(SIZE / streams.size());
    z_stream zlib{};
    inflateInit2(&zlib, -MAX_WBITS);
    const auto zlib_alone = [&] {
        for (const std::vector<u8>& stream : streams) {
            inflateReset(&zlib);
            zlib.next_in = const_cast<u8*>(stream.data());
            zlib.avail_in = stream.size();
            zlib.next_out = output.data();
            zlib.avail_out = output.size();
            if (inflate(&zlib, Z_FINISH) != Z_STREAM_END) std::abort();
        }
    };
    double our_time = 1e9, zlib_time = 1e9;
    for (int round = 0; round < ROUNDS; ++round) {
        our_time = std::min(our_time, seconds_of(ours));
        zlib_time = std::min(zlib_time, seconds_of(zlib_alone));
    }
    remark(strprintf("%.0f MB/s, %.0f%% of zlib alone", SIZE / our_time / 1e6, 100 * zlib_time / our_time));

    start_counting();
    if (count_zlib)
        zlib_alone();
    else
        ours();
    stop_counting();
    inflateEnd(&zlib);
    return SIZE;
}

template <bool count_zlib> u64 stream_zip_member() {
    const ScratchFolder scratch;
    write_file("member", compressible_data());
    shell("zip archive.zip member");
    const auto zip = openzip(FT_NONE, 0, "archive.zip");
    std::vector<std::vector<u8>> streams(1);
    readcompresszip(*zip, readzip(*zip).value(), streams[0]);
    return compare([] { load_zipped_file(FT_NONE, 0, "archive.zip", "member").value(); }, streams, count_zlib);
}

template <bool count_zlib> u64 stream_hunks() {
    const ScratchFolder scratch;
    write_disk_image("disk", compressible_data(), HUNK);
    const ChdPtr disk = chd_open("disk", false);
    std::vector<std::vector<u8>> streams;
    for (const chd::MapEntry& entry : disk->map)
        kalp_fread_at(*disk->file, entry.offset, streams.emplace_back(entry.length));
    std::vector<u8> buffer(HUNK);
    const auto read_all = [&] {
        for (u32 hunk = 0; hunk < SIZE / HUNK; ++hunk)
            if (chd_read(*disk, hunk, 1, buffer) != 1) std::abort();
    };
    return compare(read_all, streams, count_zlib);
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {
        {"files/zip", "byte", 26.9, stream_zip_member<false>},
        {"files/zip_zlib_alone", "byte", 21.7, stream_zip_member<true>},
        {"files/hunks", "byte", 39.1, stream_hunks<false>},
        {"files/hunks_zlib_alone", "byte", 34.8, stream_hunks<true>},
    };
}
