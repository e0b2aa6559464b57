// --save-d64: a disk as a 1541 leaves it after NEW and SAVE: a header and block availability
// map that agree with every block in use, the viewer program as the first file, and the
// directory art listed after it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "c64/c64.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "dirart/dirart.h"

namespace {

constexpr std::size_t header_dos_version_offset = 0x02;
constexpr unsigned char dos_version = 0x41;             // 'A': the 1541 writes to such disks only
constexpr std::size_t bam_offset = 0x04;                // 4 bytes a track from track 1 on
constexpr std::size_t bam_entry_bytes = 4;              // free blocks, then a bit a sector (1: free)
constexpr std::size_t header_padding_offset = 0xa7;     // $A0 up to $AA, as NEW writes them
constexpr std::size_t header_padding_bytes = 4;
constexpr char default_disk_name[] = "PETSCII ART";
constexpr char default_id[] = "01";
constexpr char default_prg_name[] = "SHOW";
constexpr int file_interleave = 10;                     // a 1541's distances between blocks
constexpr int dir_interleave = 3;
constexpr std::size_t block_data_bytes = d64_sector_bytes - 2;  // after the link
constexpr unsigned char last_dir_sector_link = 0xff;
constexpr std::size_t empty_disk_blocks = 664;  // every track but the directory's

struct block {
    int track;
    int sector;
};

struct disk {
    std::vector<unsigned char> image = std::vector<unsigned char>(d64_image_bytes, 0);
    std::vector<bool> used = std::vector<bool>(d64_image_bytes / d64_sector_bytes, false);
};

std::size_t index_of(block b)
{
    return d64_sector_offset(b.track, b.sector) / d64_sector_bytes;
}

unsigned char *sector_bytes(disk &d, block b)
{
    return d.image.data() + d64_sector_offset(b.track, b.sector);
}

// The first free sector of `track` from `sector` on, round the track; -1 when it is full.
int free_sector_from(const disk &d, int track, int sector)
{
    const int sectors = sectors_per_track[static_cast<std::size_t>(track)];
    for (int i = 0; i < sectors; i++) {
        const int candidate = (sector + i) % sectors;
        if (!d.used[index_of({track, candidate})])
            return candidate;
    }
    return -1;
}

// Blocks for a file of `count` blocks, in the order a 1541 takes them: from the track next to
// the directory outwards, below it first, every tenth sector on a track.
std::vector<block> allocate_file(disk &d, std::size_t count)
{
    std::vector<block> chain;
    std::vector<int> tracks;
    for (int track = d64_dir_track - 1; track >= 1; track--)
        tracks.push_back(track);
    for (int track = d64_dir_track + 1; track <= d64_tracks; track++)
        tracks.push_back(track);
    for (const int track : tracks) {
        int sector = 0;
        while (chain.size() < count && (sector = free_sector_from(d, track, sector)) >= 0) {
            d.used[index_of({track, sector})] = true;
            chain.push_back({track, sector});
            sector += file_interleave;
        }
    }
    return chain;
}

// Writes `content` into the blocks of `chain`, each linked to the next; the last one's link
// names its last byte in use.
void put_file(disk &d, const std::vector<block> &chain, const std::vector<unsigned char> &content)
{
    for (std::size_t i = 0; i < chain.size(); i++) {
        unsigned char *at = sector_bytes(d, chain[i]);
        const std::size_t first = i * block_data_bytes;
        const std::size_t bytes = std::min(block_data_bytes, content.size() - first);
        const bool last = i + 1 == chain.size();
        at[dir_link_track_offset] = last ? 0 : static_cast<unsigned char>(chain[i + 1].track);
        at[dir_link_sector_offset] =
            static_cast<unsigned char>(last ? bytes + 1 : static_cast<std::size_t>(chain[i + 1].sector));
        std::copy(content.begin() + static_cast<long>(first),
                  content.begin() + static_cast<long>(first + bytes), at + 2);
    }
}

// The sectors of track 18 the directory takes, in a 1541's order (1, 4, 7, ...).
std::vector<block> allocate_directory(disk &d, std::size_t sectors)
{
    d.used[index_of({d64_dir_track, d64_header_sector})] = true;
    std::vector<block> chain;
    int sector = d64_first_dir_sector;
    while (chain.size() < sectors) {
        sector = free_sector_from(d, d64_dir_track, sector);
        d.used[index_of({d64_dir_track, sector})] = true;
        chain.push_back({d64_dir_track, sector});
        sector += dir_interleave;
    }
    return chain;
}

// Entry `n` of the listing; links the directory sectors as it goes.
unsigned char *dir_entry(disk &d, const std::vector<block> &dir, std::size_t n)
{
    const std::size_t k = n / dir_entries_per_sector;
    unsigned char *sector = sector_bytes(d, dir[k]);
    const bool last = k + 1 == dir.size();
    sector[dir_link_track_offset] = last ? 0 : d64_dir_track;
    sector[dir_link_sector_offset] =
        last ? last_dir_sector_link : static_cast<unsigned char>(dir[k + 1].sector);
    return sector + n % dir_entries_per_sector * dir_entry_bytes;
}

void put_name(unsigned char *at, const std::string &name)
{
    for (std::size_t i = 0; i < dir_name_bytes; i++)
        at[i] = i < name.size() ? static_cast<unsigned char>(name[i]) : shifted_space;
}

// The block availability map and the header, once every block in use is marked.
void put_header(disk &d, const std::string &name, const std::string &id)
{
    unsigned char *header = sector_bytes(d, {d64_dir_track, d64_header_sector});
    header[header_link_offset] = d64_dir_track;
    header[header_link_offset + 1] = d64_first_dir_sector;
    header[header_dos_version_offset] = dos_version;
    for (int track = 1; track <= d64_tracks; track++) {
        unsigned char *entry = header + bam_offset + bam_entry_bytes * static_cast<std::size_t>(track - 1);
        for (int sector = 0; sector < sectors_per_track[static_cast<std::size_t>(track)]; sector++)
            if (!d.used[index_of({track, sector})]) {
                entry[0]++;
                entry[1 + sector / 8] |= static_cast<unsigned char>(1 << (sector % 8));
            }
    }
    put_name(header + header_disk_name_offset, name);
    header[header_separator_offset] = shifted_space;
    header[header_separator_offset + 1] = shifted_space;
    std::copy(id.begin(), id.end(), header + header_id_offset);
    std::fill_n(header + header_padding_offset, header_padding_bytes, shifted_space);
}

// The blocks free as the listing counts them: track 18 is the directory's alone.
std::size_t free_blocks(const disk &d)
{
    std::size_t count = 0;
    for (int track = 1; track <= d64_tracks; track++) {
        if (track == d64_dir_track)
            continue;
        for (int sector = 0; sector < sectors_per_track[static_cast<std::size_t>(track)]; sector++)
            count += !d.used[index_of({track, sector})];
    }
    return count;
}

// What the program shows, for the progress line.
std::string program_kind(bool slideshow, long long frames)
{
    if (slideshow)
        return "a slideshow of " + std::to_string(frames) + " screens";
    if (animframes != 0)
        return "an animation of " + std::to_string(frames) + " frames";
    return inheight > screen_rows ? "a tall picture" : "a picture";
}

}  // namespace

int save_d64(const char *path)
{
    const bool slideshow = numframes > 1 && animframes == 0;
    if (slideshow && (inwidth != screen_columns || inheight != screen_rows)) {
        warning(path, "error: a slideshow shows screens of %dx%d, these are %dx%d\n",
                screen_columns, screen_rows, inwidth, inheight);
        return result_reported;
    }
    const viewer_program program = make_viewer_program(path, slideshow);
    const long long last_address = viewer_last_address(program);
    if (last_address >= viewer_read_limit) {
        warning(path, "error: the program runs up to $%04llX, the viewer shows only what lies "
                      "below $A000\n", last_address);
        return result_reported;
    }
    const std::size_t entries = 1 + dirartentries.size();
    if (entries > listed_entries_most) {
        warning(path, "error: %zu directory entries (the program's and %zu of --dirart) do not "
                      "fit on track 18, it holds %zu\n",
                entries, dirartentries.size(), listed_entries_most);
        return result_reported;
    }

    disk d;
    const std::vector<block> dir =
        allocate_directory(d, (entries + dir_entries_per_sector - 1) / dir_entries_per_sector);
    const std::size_t blocks = (program.bytes.size() + block_data_bytes - 1) / block_data_bytes;
    static_assert((viewer_read_limit - program_load_address + 2 + block_data_bytes - 1) /
                      block_data_bytes <= empty_disk_blocks,
                  "a program the viewer shows fits on an empty disk");
    const std::vector<block> chain = allocate_file(d, blocks);
    put_file(d, chain, program.bytes);

    unsigned char *entry = dir_entry(d, dir, 0);
    entry[dir_entry_type_offset] = file_type_closed_prg;
    entry[dir_entry_start_track_offset] = static_cast<unsigned char>(chain[0].track);
    entry[dir_entry_start_sector_offset] = static_cast<unsigned char>(chain[0].sector);
    put_name(entry + dir_entry_name_offset, prgname.empty() ? default_prg_name : prgname);
    entry[dir_entry_blocks_offset] = static_cast<unsigned char>(blocks & 0xff);
    entry[dir_entry_blocks_offset + 1] = static_cast<unsigned char>(blocks >> 8);
    // The art's entries stand for no file: 0 blocks, starting nowhere (track 0).
    for (std::size_t n = 1; n < entries; n++) {
        const std::string &listed = dirartentries[n - 1];
        entry = dir_entry(d, dir, n);
        entry[dir_entry_type_offset] = static_cast<unsigned char>(listed[0]);
        put_name(entry + dir_entry_name_offset, listed.substr(1));
    }
    std::string id = diskid;
    if (id.empty())
        id = std::string(default_id) + standard_id_tail;
    put_header(d, diskname.empty() ? default_disk_name : diskname, id);

    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    std::fwrite(d.image.data(), 1, d.image.size(), out.stream);
    const int result = output_finish(out);
    if (result == result_ok)
        progress(path, "saved %s as a program of %zu blocks, %zu entries of directory art, "
                       "%zu blocks free\n",
                 program_kind(slideshow, program.frames).c_str(), blocks, dirartentries.size(),
                 free_blocks(d));
    return result;
}
