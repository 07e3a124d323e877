// tarvosel-cli: the window's commands for scripts, without a display.

#include "cli/designrun.h"
#include "designfile/designfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

// The status codes and the 1 to 1024 range are written out by hand in this text, so a change to
// MaxJobs or to what RunFile, RunBatch or Usage return has to be made here too.
constexpr std::string_view Help =
    R"(Uso: tarvosel-cli FILE.tarvosel
     tarvosel-cli --batch [--jobs N] < progetti.jsonl
     tarvosel-cli --help

Calcola la rete di adattamento di un progetto di Tarvosel come la finestra: C1, C2, Req, Xeq,
R, X, XA e XB dopo l'adattamento; rfc, C e L prima, se il progetto ha "command": "dimensiona";
band10, band20 e tolerance20, se ha "analisi": true. Scrive un oggetto JSON per progetto; ogni
numero come {"value": il decimale più corto che si rilegge uguale, "text": il testo della
finestra}. Un progetto che la finestra rifiuterebbe riceve il suo messaggio sotto "error"; il
testo sbagliato di una sola parte (un Q, un file, C1_set, yield) lo dà dentro l'oggetto di
quella parte ("lossy", "transistors", "C1_set", "yield"), e il resto si calcola.

  FILE.tarvosel   un progetto salvato dalla finestra; un oggetto JSON in uscita
  --batch         un progetto per riga (JSON Lines) dallo standard input, ogni chiave
                  facoltativa; una riga di risultato per riga, nello stesso ordine, su
                  tutti i processori
  --jobs N        con --batch, N thread invece di uno per processore (da 1 a 1024)
  --help          questo aiuto

Stato di uscita: 0 tutto calcolato; 1 un progetto (o una riga) con "error", anche solo in una
sua parte (come "yield"); 2 file illeggibile o scrittura non riuscita; 3 argomenti sbagliati.
Vedi tarvosel-cli(1).
)";

// write may take only part of the bytes, so what it accepted is dropped from the front and the
// rest is offered again: of 10 bytes with 6 taken, the next call gets the last 4. Empty input
// succeeds without a call.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        // A signal that interrupts the call before anything is written loses nothing, so the same
        // bytes are retried.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

constexpr unsigned MaxJobs = 1024;

// Digits only: no sign, no space, nothing after them, from 1 to MaxJobs.
bool ReadJobs(std::string_view text, unsigned& jobs) {
    unsigned n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The emptiness test comes first because front() needs a character. "8x" stops short of the
    // end, "99999999999" overflows unsigned and sets error, and "2000" parses but exceeds MaxJobs;
    // in each case jobs keeps its old value.
    if (text.empty() || text.front() < '0' || text.front() > '9' || error != std::errc() ||
        end != text.data() + text.size() || n == 0 || n > MaxJobs) {
        return false;
    }
    jobs = n;
    return true;
}

int Usage(std::string_view problem) {
    std::string text = "tarvosel-cli: ";
    text += problem;
    text += "; tarvosel-cli --help spiega l'uso\n";
    WriteAll(2, text);
    return 3;
}

int RunFile(const std::string& path) {
    const tarvosel::DesignReadOutcome read = tarvosel::ReadDesignFile(path);
    if (!read.ok) {
        // The read error still goes to standard output as a JSON object; status 2 tells it from a
        // design that was read but yielded an error, which gives 1.
        WriteAll(1, tarvosel::ErrorJson(read.message) + "\n");
        return 2;
    }
    const tarvosel::DesignResult result = tarvosel::RunDesign(read.design);
    if (!WriteAll(1, result.json + "\n")) {
        return 2;
    }
    return result.ok ? 0 : 1;
}

// Whether standard input comes from someone who waits for each answer before the next line.
bool Interactive() {
    struct stat status {};
    // A redirected regular file, or an fstat that fails, gives false, and the batch may then fill
    // whole chunks before answering.
    return ::isatty(0) == 1 ||
           (::fstat(0, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)));
}

int RunBatch(unsigned threads) {
    bool readFailed = false;
    tarvosel::BatchIo io;
    io.answerEachRead = Interactive();
    io.read = [&](char* buffer, std::size_t size) -> std::size_t {
        for (;;) {
            const ssize_t n = ::read(0, buffer, size);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // The batch run sees 0 for both the end of input and an error, so this flag is what
            // keeps the two apart once the run is over.
            readFailed = n < 0;
            return n < 0 ? 0 : std::size_t(n);
        }
    };
    io.write = [](std::string_view bytes) { return WriteAll(1, bytes); };
    const tarvosel::BatchOutcome outcome = tarvosel::RunBatch(io, threads);
    if (outcome.writeFailed || readFailed) {
        return 2;
    }
    return outcome.failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    bool batch = false;
    // Zero stands for no --jobs given; ReadJobs refuses 0, so the two cannot be confused.
    unsigned jobs = 0;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            return WriteAll(1, Help) ? 0 : 2;
        }
        if (arg == "--batch") {
            batch = true;
        } else if (arg == "--jobs") {
            if (i + 1 == argc) {
                return Usage("manca il valore di --jobs, un numero da 1 a " +
                             std::to_string(MaxJobs));
            }
            // The next argument is taken as the value whatever it looks like: in "--jobs --batch"
            // the word "--batch" is refused as a number rather than read as an option.
            const std::string_view value = argv[++i];
            if (!ReadJobs(value, jobs)) {
                return Usage("--jobs vuole un numero intero da 1 a " + std::to_string(MaxJobs) +
                             ", solo cifre, non «" + std::string(value) + "»");
            }
        } else if (arg.starts_with("-") && arg != "-") {
            return Usage("opzione sconosciuta " + std::string(arg));
        } else if (file.empty()) {
            file = arg;
        } else {
            return Usage("un file solo");
        }
    }
    if (batch) {
        if (!file.empty()) {
            return Usage("--batch legge lo standard input, non un file");
        }
        const unsigned cores = std::thread::hardware_concurrency();
        // hardware_concurrency may return 0 when the count is unknown, hence the final 1. With 16
        // cores, --jobs 4 gives 4 threads and no --jobs gives 16.
        return RunBatch(jobs != 0 ? jobs : cores != 0 ? cores : 1);
    }
    if (file.empty() || jobs != 0) {
        return Usage(file.empty() ? "manca il file del progetto" : "--jobs vale solo con --batch");
    }
    return RunFile(file);
}
