/*
 * Wraps libzip for read-only access. `archive_open` keeps a `zip_t` handle inside `ZipArchive`
 * until `archive_close` discards it. Entry queries go through `zip_stat_index`, and `archive_read`
 * streams one entry into a buffer of fixed size.
 */
#include "archive.h"

#include <zip.h>

struct ZipArchive {
    zip_t* zip;
};

ZipArchive* archive_open(const char* path) {
    int err = 0;
    zip_t* z = zip_open(path, ZIP_RDONLY, &err);
    if (z == nullptr) return nullptr;
    return new ZipArchive{z};
}

void archive_close(ZipArchive* archive) {
    if (archive == nullptr) return;
    // `zip_discard` closes the handle without writing anything back, matching the read-only open.
    zip_discard(archive->zip);
    delete archive;
}

uint64_t archive_entry_count(const ZipArchive* archive) {
    const zip_int64_t n = zip_get_num_entries(archive->zip, 0);
    // A negative count, libzip's error result, is reported as zero entries.
    return n > 0 ? uint64_t(n) : 0;
}

bool archive_entry(const ZipArchive* archive, uint64_t index, std::string& name, uint64_t& size) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive->zip, index, 0, &st) != 0) return false;
    if (!(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE) || st.name == nullptr) return false;
    name = st.name;
    size = st.size;
    return true;
}

bool archive_read(ZipArchive* archive, uint64_t index, uint8_t* buf, uint64_t size) {
    zip_file_t* f = zip_fopen_index(archive->zip, index, 0);
    if (f == nullptr) return false;
    uint64_t done = 0;
    bool ok = true;
    while (done < size) {
        const zip_int64_t n = zip_fread(f, buf + done, size - done);
        // Zero before size is reached means the entry ended early; a negative value is a read
        // error.
        if (n <= 0) {
            ok = false;
            break;
        }
        done += uint64_t(n);
    }
    // The entry must end here: one more read reaches the end of the data,
    // which is also where the archive's checksum is verified.
    if (ok) {
        uint8_t extra;
        if (zip_fread(f, &extra, 1) != 0) ok = false;
    }
    zip_fclose(f);
    return ok;
}
