/*
 * Runs WriteFileSafely on real files in a temporary folder and checks both the outcome it returns
 * and what is left on disk. Each test starts with one old file there; after a failed write its
 * bytes must be unchanged and nothing new may lie beside it, so a leftover temporary file fails
 * the test. A file-size limit and a change of user bind the whole process, so they are applied in
 * a forked child, which reports through a pipe or its exit status.
 */
#include "filewrite/filewrite.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;
using tarvosel::WriteFileSafely;
using tarvosel::WriteOutcome;

const QByteArray Old = "what was there before\nand a second line\n";

// A file that cannot be opened gives a marker instead of empty bytes, so a missing file cannot
// pass for an empty one.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The flush is part of the result because QFile buffers: write can accept all the bytes before the
// system has taken them.
bool Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Hidden is needed to see dot files, System to see FIFOs, devices and broken links. QDir sorts by
// name unless told otherwise, so the expected lists are in that order.
QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

QString Message(const QString& path, const QString& reason) {
    // The two-argument form of arg fills both places in one pass, so a path that itself contains
    // %2 is left as it is.
    return u"Non è stato possibile scrivere il file «%1»: %2."_s.arg(path, reason);
}

// A folder holding one old file, "out", that every failed write must leave alone.
class FileWrite : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a folder without
    // its old file.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(Put(target(), Old));
    }
    QString target() const { return dir_.filePath(u"out"_s); }
    void expectOldFileAlone() const {
        EXPECT_EQ(Contents(target()), Old);
        EXPECT_EQ(Entries(dir_.path()), QStringList{u"out"_s});
    }
    // GoogleTest makes a new fixture object for each test, so each gets its own folder, removed
    // with its contents when the object is destroyed.
    QTemporaryDir dir_;
};

TEST_F(FileWrite, ReplacesTheOldFileAndKeepsItsPermissions) {
    // With the common umask of 022 a new file would get 0644, so finding 0640 afterwards shows
    // that the mode was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(target()).constData(), 0640), 0);
    const QByteArray bytes(100000, 'x'); // past the toolkit's buffer
    const WriteOutcome outcome = WriteFileSafely(target(), bytes);
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.message.isEmpty());
    EXPECT_EQ(Contents(target()), bytes);
    EXPECT_EQ(Entries(dir_.path()), QStringList{u"out"_s});
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(target()).constData(), &status), 0);
    // The mask drops the file type, which st_mode holds along with the permissions.
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    // The other half of the contract: with no old file one is created, and empty content still
    // gives a file, of size 0.
    const QString fresh = dir_.filePath(u"new.csv"_s);
    EXPECT_TRUE(WriteFileSafely(fresh, "").ok);
    EXPECT_TRUE(QFileInfo(fresh).isFile());
    EXPECT_EQ(QFileInfo(fresh).size(), 0);
}

// A link to a regular file is written through: the file it names gets the bytes, the link stays.
TEST_F(FileWrite, WritesThroughALinkToARegularFile) {
    const QString link = dir_.filePath(u"link"_s);
    // The link holds the relative name, which resolves against the folder of the link and not the
    // current directory.
    ASSERT_TRUE(QFile::link(u"out"_s, link));
    EXPECT_TRUE(WriteFileSafely(link, "new").ok);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Contents(target()), "new");
    EXPECT_EQ(Entries(dir_.path()), (QStringList{u"link"_s, u"out"_s}));
}

// The process writes under a file-size limit in a child of its own, which reports the outcome's
// message back; the signal of the limit is left at its default, as under `ulimit -f`.
struct LimitCase {
    const char* name;
    rlim_t limit;      // bytes
    qsizetype written; // bytes
};
void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

// FileWrite already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class FileSizeLimit : public FileWrite, public ::testing::WithParamInterface<LimitCase> {
protected:
    // The outcome's message, or what went wrong with the child.
    std::string writeUnderLimit(const LimitCase& c, qsizetype size) const {
        int channel[2];
        if (::pipe(channel) != 0) {
            return "<no pipe>";
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            // Soft and hard limit are both lowered. An unprivileged process cannot raise a hard
            // limit again, hence the separate child.
            const rlimit limit{c.limit, c.limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                ::_exit(3);
            }
            const WriteOutcome outcome = WriteFileSafely(target(), QByteArray(size, 'y'));
            // An unexpected success sends a marker that matches no expected message, so the
            // comparison in the test fails.
            const QByteArray message = outcome.ok ? "<written>" : outcome.message.toUtf8();
            // The limit applies to files and not to pipes, so the report gets through even with a
            // limit of 0. The child leaves by _exit, which runs no destructors: its copy of dir_
            // would otherwise delete the folder the parent still has to inspect.
            const bool sent = ::write(channel[1], message.data(), message.size()) == message.size();
            ::_exit(sent ? 0 : 4);
        }
        ::close(channel[1]);
        std::string message;
        char buffer[512];
        // Reading ends when no write end is open any more, which is why the parent closed its own
        // first. It comes before waitpid so that a child with a long message cannot block on a
        // full pipe.
        for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
            message.append(buffer, std::size_t(n));
        }
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child killed by the signal of the limit has not exited normally, so it shows up here
        // with its raw status.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return "<child ended with status " + std::to_string(status) + ">";
        }
        return message;
    }
};

TEST_P(FileSizeLimit, LeavesTheOldFileAndSaysWhy) {
    const LimitCase& c = GetParam();
    EXPECT_EQ(writeUnderLimit(c, c.written),
              Message(target(), u"limite di dimensione dei file superato"_s).toStdString());
    expectOldFileAlone();
}

INSTANTIATE_TEST_SUITE_P(Cases, FileSizeLimit,
                         ::testing::Values(
                             // Small enough to sit in the toolkit's buffer: only the flush fails,
                             // after which its own commit would report success.
                             LimitCase{"FailsOnlyAtTheFlush", 1024, 8000},
                             LimitCase{"FailsInTheWrite", 65536, 1 << 20},
                             LimitCase{"NoByteAllowed", 0, 1}),
                         [](const auto& param) { return std::string(param.param.name); });

// Whatever is not a regular file is refused, and stays what it was.
TEST_F(FileWrite, RefusesWhatIsNotARegularFile) {
    const QString folder = dir_.filePath(u"folder"_s);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(u"folder"_s));
    ASSERT_TRUE(Put(folder + u"/inside"_s, "kept"));
    // Opening a FIFO for writing normally blocks until a reader appears, so a write that opened it
    // before checking its type would hang here.
    const QString fifo = dir_.filePath(u"fifo"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString toFolder = dir_.filePath(u"to-folder"_s);
    ASSERT_TRUE(QFile::link(u"folder"_s, toFolder));
    const QString toNothing = dir_.filePath(u"to-nothing"_s);
    // Following this link would create a file named missing; the list of entries at the end would
    // show it.
    ASSERT_TRUE(QFile::link(u"missing"_s, toNothing));
    const QString toDevice = dir_.filePath(u"to-device"_s);
    ASSERT_TRUE(QFile::link(u"/dev/null"_s, toDevice));

    // For a link the reason describes what it leads to, while the message names the path as it was
    // passed in.
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {folder, u"è una cartella, non un file"_s},
        {fifo, u"è una FIFO (pipe con nome), non un file regolare"_s},
        {u"/dev/null"_s, u"è un dispositivo, non un file regolare"_s},
        {toFolder, u"è una cartella, non un file"_s},
        {toDevice, u"è un dispositivo, non un file regolare"_s},
        {toNothing, u"è un collegamento simbolico a un file che non esiste"_s},
        {dir_.filePath(u"missing/out"_s), u"la cartella non esiste"_s},
        {dir_.filePath(u"out/out"_s), u"un elemento del percorso non è una cartella"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const WriteOutcome outcome = WriteFileSafely(c.path, "new");
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, Message(c.path, c.reason));
        EXPECT_EQ(outcome.reason, c.reason);
    }
    EXPECT_TRUE(QFileInfo(fifo).isFile() == false && QFileInfo(fifo).exists());
    struct stat fifoStat {};
    // lstat does not follow links, so a link put in the place of the FIFO would not pass.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &fifoStat), 0);
    EXPECT_TRUE(S_ISFIFO(fifoStat.st_mode));
    EXPECT_EQ(Entries(folder), QStringList{u"inside"_s});
    EXPECT_EQ(Contents(folder + u"/inside"_s), "kept");
    EXPECT_TRUE(QFileInfo(toNothing).isSymLink());
    EXPECT_EQ(Entries(dir_.path()), (QStringList{u"fifo"_s, u"folder"_s, u"out"_s, u"to-device"_s,
                                                 u"to-folder"_s, u"to-nothing"_s}));
    EXPECT_EQ(Contents(target()), Old);
}

// Permissions bind everyone but root, who would write anyway.
TEST_F(FileWrite, RespectsPermissions) {
    // A lambda without a return value, as the ASSERT macros require; both the ordinary user and
    // the child of root run it.
    const auto check = [this] {
        // Without the write bit no entry can be created or renamed in the folder, though its files
        // can still be reached.
        const QFile::Permissions readable = QFile::ReadOwner | QFile::ExeOwner;
        ASSERT_TRUE(QFile::setPermissions(dir_.path(), readable));
        const WriteOutcome inReadOnlyFolder = WriteFileSafely(target(), "new");
        // The write bit comes back before the results are checked, so the folder can be used below
        // and removed at the end.
        ASSERT_TRUE(QFile::setPermissions(dir_.path(), readable | QFile::WriteOwner));
        EXPECT_FALSE(inReadOnlyFolder.ok);
        EXPECT_EQ(inReadOnlyFolder.message, Message(target(), u"permesso negato"_s));
        expectOldFileAlone();

        // The folder would let the rename through, but the file itself is not the user's to
        // write.
        ASSERT_TRUE(QFile::setPermissions(target(), QFile::ReadOwner));
        const WriteOutcome readOnlyFile = WriteFileSafely(target(), "new");
        EXPECT_FALSE(readOnlyFile.ok);
        EXPECT_EQ(readOnlyFile.message, Message(target(), u"permesso negato"_s));
        expectOldFileAlone();
    };
    if (::geteuid() != 0) {
        check();
        return;
    }
    // Root ignores permissions, and CI runs as root: the check runs in a child that has become
    // nobody, owner of the folder and the file.
    constexpr uid_t Nobody = 65534;
    // Done while still root. A temporary folder is open to its owner alone, so nobody must own it
    // to enter it and change its permissions.
    for (const QString& path : {dir_.path(), target()}) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), Nobody, Nobody), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user is no longer root, the process may not change its
        // group.
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
            ::_exit(2);
        }
        // Failures noted in the child stay in its own memory, so the exit status carries them to
        // the parent. A failed ASSERT leaves only the lambda, and the exit below is still reached.
        check();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

} // namespace
