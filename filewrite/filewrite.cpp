#include "filewrite/filewrite.h"

#include "fileread/fileread.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvosel {
namespace {

using namespace Qt::StringLiterals;

WriteOutcome Failed(const QString& path, const QString& reason) {
    return {false,
            u"Non è stato possibile scrivere il file «%1»: %2."_s.arg(
                QDir::toNativeSeparators(path), reason),
            reason};
}

// When the system left no error number behind, the toolkit's own kind of error, never its
// English text.
QString DeviceErrorReason(QFileDevice::FileError error) {
    switch (error) {
    case QFileDevice::PermissionsError:
        return u"permesso negato"_s;
    case QFileDevice::ResourceError:
        return u"risorse del sistema esaurite"_s;
    case QFileDevice::OpenError:
        return u"impossibile creare il file temporaneo nella cartella"_s;
    case QFileDevice::RenameError:
        return u"impossibile sostituire il file con quello appena scritto"_s;
    case QFileDevice::WriteError:
        return u"errore di scrittura"_s;
    default:
        return u"errore del file system non precisato"_s;
    }
}

// The error number of the call that just failed, else the device's kind of error.
QString Reason(int errorNumber, const QFileDevice& file) {
    return errorNumber != 0 ? SystemErrorReason(errorNumber) : DeviceErrorReason(file.error());
}

// Empty when the name may be written: nothing there yet, or (through any links) a regular file.
QString RefusedTarget(const QByteArray& name) {
    struct stat link {};
    if (::lstat(name.constData(), &link) != 0) {
        return errno == ENOENT ? QString() : SystemErrorReason(errno);
    }
    struct stat target {};
    if (::stat(name.constData(), &target) != 0) {
        return errno == ENOENT ? u"è un collegamento simbolico a un file che non esiste"_s
                               : SystemErrorReason(errno);
    }
    if (S_ISREG(target.st_mode)) {
        // Renaming over a file the user may not write would replace it all the same.
        return ::access(name.constData(), W_OK) == 0 ? QString() : SystemErrorReason(errno);
    }
    if (S_ISDIR(target.st_mode)) {
        return u"è una cartella, non un file"_s;
    }
    if (S_ISFIFO(target.st_mode)) {
        return u"è una FIFO (pipe con nome), non un file regolare"_s;
    }
    if (S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode)) {
        return u"è un dispositivo, non un file regolare"_s;
    }
    if (S_ISSOCK(target.st_mode)) {
        return u"è un socket, non un file regolare"_s;
    }
    return u"non è un file regolare"_s;
}

} // namespace

QString SystemErrorReason(int errorNumber) {
    return QString::fromStdString(ErrorReason(errorNumber, FileAccess::Write));
}

WriteOutcome WriteFileSafely(const QString& path, QByteArrayView bytes) {
    // Under a file-size limit (ulimit -f) the write past it would otherwise end the program
    // without a word; ignored, it fails with EFBIG and is reported like any other failure.
    static const bool sizeSignalIgnored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    (void)sizeSignalIgnored;
    if (path.isEmpty()) {
        return Failed(path, u"nessun nome di file"_s);
    }
    if (const QString refused = RefusedTarget(QFile::encodeName(path)); !refused.isEmpty()) {
        return Failed(path, refused);
    }
    QSaveFile file(path);
    // Never the fallback that writes straight into the target: a failure would destroy it.
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        return Failed(path, Reason(errno, file));
    }
    // Each step is checked on its own: commit() reports success after a failed last flush, and
    // ignores a failed sync. On any failure the temporary file goes with `file`.
    errno = 0;
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        const int error = errno;
        file.cancelWriting();
        return Failed(path, Reason(error, file));
    }
    errno = 0;
    if (!file.flush()) {
        const int error = errno;
        file.cancelWriting();
        return Failed(path, Reason(error, file));
    }
    // A full disk can show itself only here, on file systems that allocate late.
    if (::fsync(file.handle()) != 0) {
        const int error = errno;
        file.cancelWriting();
        return Failed(path, SystemErrorReason(error));
    }
    errno = 0;
    if (!file.commit()) {
        return Failed(path, Reason(errno, file));
    }
    return {true, {}, {}};
}

} // namespace tarvosel
