#pragma once

#include <QByteArrayView>
#include <QString>

namespace tarvosel {

// The outcome of one write: written, or an Italian message that names the file and the reason.
struct WriteOutcome {
    bool ok = false;
    QString message; // empty when ok
    QString reason;  // the message's reason alone ("spazio esaurito sul disco"), for callers
                     // that word their own message
};

// Writes bytes to path through a temporary file in the same folder, renamed over the target only
// when every write, the flush, the sync to disk and the rename succeeded; otherwise the
// temporary file is removed and an existing target stays byte for byte as it was. A symbolic
// link is followed: what it points to must be a regular file, which is replaced and the link
// kept. Anything else that exists under the name (a folder, a FIFO, a device, a socket, a link
// to nothing) is refused and left alone.
WriteOutcome WriteFileSafely(const QString& path, QByteArrayView bytes);

// The Italian reason for a system error number, whatever the locale.
QString SystemErrorReason(int errorNumber);

} // namespace tarvosel
