#pragma once

#include <cstdint>
#include <string>

namespace tarvosel {

// Why a file's bytes could not be had; each reader words its own message from it.
enum class FileFailure {
    None,
    Open,       // stat or open failed: error says why
    NotRegular, // a folder, FIFO, device or socket, refused without reading it
    TooLarge,   // over the limit: size says how large, as far as it was looked at
    Read,       // a read failed: error says why
};

struct FileBytes {
    FileFailure failure = FileFailure::Open; // nothing is read by default
    int error = 0;                           // the system's error number, for Open and Read
    std::uint64_t size = 0;                  // for TooLarge
    std::string bytes;                       // the whole file, when ok()
    bool ok() const { return failure == FileFailure::None; }
};

// The whole of a regular file named by path (links followed), never more than limit + 1 bytes in
// memory. Anything but a regular file is refused before it is opened, since opening a FIFO
// releases a writer waiting on it and opening a device may act on it; it is opened without
// blocking and checked again, for a name that changed in between. The file is read to its end
// whatever its size said, so one that grew since is held to the limit too.
FileBytes ReadFileBounded(const std::string& path, std::uint64_t limit);

// Whether the reason is for a file being read or written: a missing name means a missing file
// in one, a missing folder in the other.
enum class FileAccess { Read, Write };

// The system's reason for an error number in Italian, whatever the locale, lower case and
// without a full stop, to follow a colon: "permesso negato".
std::string ErrorReason(int error, FileAccess access = FileAccess::Read);

// The same reason as a sentence of its own, after one that already names the file being read:
// "Permesso negato.", "Non esiste.".
std::string ErrorSentence(int error);

} // namespace tarvosel
