/*
 * Reads a whole regular file into memory under a size limit, and words system error numbers in
 * Italian. A read passes through stat, open, fstat and a chunked loop; a step that fails leaves
 * through Failed, which carries errno for the Open and Read failures. That number can then go to
 * ErrorReason, or to ErrorSentence, which reshapes the same phrase. Calls share only the constant
 * table.
 */
#include "fileread/fileread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

namespace tarvosel {
namespace {

struct ReasonRow {
    int error;
    std::string_view reading;
    std::string_view writing; // empty: as reading
};

// The size must match the rows: a spare one would be zero-filled and give error 0 an empty reason.
constexpr std::array<ReasonRow, 19> ReasonRows{{
    {ENOENT, "il file non esiste", "la cartella non esiste"},
    {EACCES, "permesso negato", {}},
    {EPERM, "permesso negato", {}},
    {ENOSPC, "spazio esaurito sul disco", {}},
    {EDQUOT, "quota del disco superata", {}},
    {EFBIG, "limite di dimensione dei file superato", {}},
    {EROFS, "file system in sola lettura", {}},
    {ENOTDIR, "un elemento del percorso non è una cartella", {}},
    {EISDIR, "è una cartella, non un file", {}},
    {ENAMETOOLONG, "nome del file troppo lungo", {}},
    {ELOOP, "troppi collegamenti simbolici nel percorso", {}},
    {EMFILE, "troppi file aperti", {}},
    {ENFILE, "troppi file aperti", {}},
    {EIO, "errore di ingresso/uscita sul disco", {}},
    {ETXTBSY, "il file è in uso", {}},
    {EBUSY, "risorsa occupata", {}},
    {ENOMEM, "memoria esaurita", {}},
    {EXDEV, "la cartella è su un altro file system", {}},
    {EINVAL, "nome del file non valido per questo file system", {}},
}};

// Starts from a fresh FileBytes, so bytes read before the failure are not handed out.
FileBytes Failed(FileFailure failure, int error = 0, std::uint64_t size = 0) {
    FileBytes read;
    read.failure = failure;
    read.error = error;
    read.size = size;
    return read;
}

} // namespace

std::string ErrorReason(int error, FileAccess access) {
    for (const ReasonRow& row : ReasonRows) {
        if (row.error == error) {
            return std::string(access == FileAccess::Write && !row.writing.empty() ? row.writing
                                                                                   : row.reading);
        }
    }
    return "errore di sistema n. " + std::to_string(error);
}

// ENOENT: "il file non esiste" loses its head and becomes "Non esiste."; EISDIR starts with "è"
// and becomes "È una cartella, non un file."
std::string ErrorSentence(int error) {
    std::string text = ErrorReason(error);
    // The sentence before has named the file.
    constexpr std::string_view named = "il file ";
    if (text.compare(0, named.size(), named) == 0) {
        text.erase(0, named.size());
    }
    // The accented letter takes more than one byte in UTF-8, so it is replaced as a string; the
    // a-z branch changes a single char.
    constexpr std::string_view graveE = "è", capitalGraveE = "È";
    if (text.compare(0, graveE.size(), graveE) == 0) {
        text.replace(0, graveE.size(), capitalGraveE);
    } else if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') {
        text.front() = char(text.front() - 'a' + 'A');
    }
    return text + ".";
}

FileBytes ReadFileBounded(const std::string& path, std::uint64_t limit) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        return Failed(FileFailure::Open, errno);
    }
    if (!S_ISREG(named.st_mode)) {
        return Failed(FileFailure::NotRegular);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return Failed(FileFailure::Open, errno);
    }
    // Closes the descriptor on every way out from here, exceptions from the string included. The
    // errno passed to Failed is read before this runs.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    // Asks about the opened descriptor, which a renamed path can no longer change. A failing fstat
    // also counts as NotRegular, with error left at 0.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return Failed(FileFailure::NotRegular);
    }
    if (std::uint64_t(status.st_size) > limit) {
        return Failed(FileFailure::TooLarge, 0, std::uint64_t(status.st_size));
    }
    FileBytes read;
    // The reported size only sets the reservation; the loop decides where the file ends.
    read.bytes.reserve(std::size_t(status.st_size));
    std::array<char, 1 << 16> chunk{};
    // With limit 10, a file of 10 bytes is read, then a request for 1 more returns 0 and it
    // passes. If it has grown to 25, the first request takes 11 bytes and the loop ends as
    // TooLarge.
    while (read.bytes.size() <= limit) {
        // Never past limit + 1: one byte over is enough to know.
        const std::size_t want =
            std::size_t(std::min<std::uint64_t>(chunk.size(), limit + 1 - read.bytes.size()));
        const ssize_t n = ::read(fd, chunk.data(), want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return Failed(FileFailure::Read, errno);
        }
        if (n == 0) {
            // Needed for ok(), since a new FileBytes starts as an Open failure.
            read.failure = FileFailure::None;
            read.size = read.bytes.size();
            return read;
        }
        read.bytes.append(chunk.data(), std::size_t(n));
    }
    // The size here is what was read before stopping, not the file's full length.
    return Failed(FileFailure::TooLarge, 0, read.bytes.size());
}

} // namespace tarvosel
