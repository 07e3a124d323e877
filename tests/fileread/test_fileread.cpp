/*
 * Checks how errno values are worded in Italian and how ReadFileBounded reads a file under a byte
 * limit. The wording runs once for each row of a table. The reading tests each get their own
 * temporary directory, and also use /dev/zero and /proc, so they need Linux. A FileBytes holds the
 * bytes when ok() is true; otherwise its failure says whether error or size is worth looking at.
 */
#include "fileread/fileread.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace tarvosel {
namespace {

struct ReasonCase {
    int error;
    const char* reading;
    // Differs from reading in the ENOENT row alone: there it is the folder that is said to be
    // missing, not the file.
    const char* writing;
    // Stands by itself, with a capital and a full stop, and does not name the file: "il file è in
    // uso" becomes "È in uso."
    const char* sentence;
};

class ErrorReasons : public ::testing::TestWithParam<ReasonCase> {};

// The one table that readers and WriteFileSafely word their failures with.
TEST_P(ErrorReasons, ReadWriteAndAsASentence) {
    const ReasonCase& c = GetParam();
    EXPECT_EQ(ErrorReason(c.error), c.reading);
    EXPECT_EQ(ErrorReason(c.error, FileAccess::Write), c.writing);
    EXPECT_EQ(ErrorSentence(c.error), c.sentence);
}

// The 112 in the last row is EHOSTDOWN's number on Linux for the common processors; a platform
// that numbers it otherwise needs another text.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorReasons,
    ::testing::Values(
        ReasonCase{ENOENT, "il file non esiste", "la cartella non esiste", "Non esiste."},
        ReasonCase{EACCES, "permesso negato", "permesso negato", "Permesso negato."},
        ReasonCase{EPERM, "permesso negato", "permesso negato", "Permesso negato."},
        ReasonCase{EISDIR, "è una cartella, non un file", "è una cartella, non un file",
                   "È una cartella, non un file."},
        ReasonCase{ENOTDIR, "un elemento del percorso non è una cartella",
                   "un elemento del percorso non è una cartella",
                   "Un elemento del percorso non è una cartella."},
        ReasonCase{EIO, "errore di ingresso/uscita sul disco",
                   "errore di ingresso/uscita sul disco", "Errore di ingresso/uscita sul disco."},
        ReasonCase{ENOSPC, "spazio esaurito sul disco", "spazio esaurito sul disco",
                   "Spazio esaurito sul disco."},
        ReasonCase{ETXTBSY, "il file è in uso", "il file è in uso", "È in uso."},
        // One the table leaves out: by its number, never the locale's English.
        ReasonCase{EHOSTDOWN, "errore di sistema n. 112", "errore di sistema n. 112",
                   "Errore di sistema n. 112."}));

class ReadFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp puts the name it chose over the six X's.
        char pattern[] = "/tmp/tarvosel-fileread-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    // The files go first, since rmdir removes only an empty directory. A name the test never set
    // is an empty path, for which remove just fails.
    void TearDown() override {
        std::remove(file_.c_str());
        std::remove(fifo_.c_str());
        rmdir(dir_.c_str());
    }
    std::string dir_, file_, fifo_;
};

// What each kind of name gives, and the limit counted in bytes, at it and one past it.
TEST_F(ReadFile, EachKindOfNameAndTheLimit) {
    file_ = dir_ + "/ten";
    // The temporary stream is closed at the end of this statement, so all ten bytes are in the
    // file before it is read.
    std::ofstream(file_, std::ios::binary) << "0123456789";
    fifo_ = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);

    const FileBytes atLimit = ReadFileBounded(file_, 10);
    ASSERT_TRUE(atLimit.ok());
    EXPECT_EQ(atLimit.bytes, "0123456789");
    const FileBytes over = ReadFileBounded(file_, 9);
    EXPECT_EQ(over.failure, FileFailure::TooLarge);
    EXPECT_EQ(over.size, 10u);
    EXPECT_TRUE(over.bytes.empty());

    // Nobody writes to this fifo, so an ordinary blocking open for reading would hang the test
    // here.
    EXPECT_EQ(ReadFileBounded(fifo_, 10).failure, FileFailure::NotRegular);
    EXPECT_EQ(ReadFileBounded(dir_, 10).failure, FileFailure::NotRegular);
    EXPECT_EQ(ReadFileBounded("/dev/zero", 10).failure, FileFailure::NotRegular);
    const FileBytes missing = ReadFileBounded(dir_ + "/none", 10);
    EXPECT_EQ(missing.failure, FileFailure::Open);
    EXPECT_EQ(missing.error, ENOENT);
    const FileBytes through = ReadFileBounded(file_ + "/x", 10);
    EXPECT_EQ(through.failure, FileFailure::Open);
    EXPECT_EQ(through.error, ENOTDIR);
}

// A file whose size says 0 but holds more is read to its end, and held to the limit there:
// never more than one byte past it in memory.
TEST_F(ReadFile, ASizeThatLiesIsHeldToTheLimit) {
    struct stat status {};
    ASSERT_EQ(::stat("/proc/self/maps", &status), 0);
    ASSERT_EQ(status.st_size, 0);
    const FileBytes whole = ReadFileBounded("/proc/self/maps", 1 << 20);
    ASSERT_TRUE(whole.ok());
    EXPECT_GT(whole.bytes.size(), 16u);
    const FileBytes held = ReadFileBounded("/proc/self/maps", 16);
    EXPECT_EQ(held.failure, FileFailure::TooLarge);
    // One more than the limit of 16: it shows that the limit was passed, not how long the file is.
    EXPECT_EQ(held.size, 17u);
}

} // namespace
} // namespace tarvosel
