// Runs the start-up probes (startup_bare, startup_caption, startup_form1) many times,
// interleaved, and prints their medians side by side with the ratios of Form1 to the bare
// window. Each probe reports when its first frame went out, its CPU time and its peak memory at
// that moment; this driver reads the same monotonic clock just before it spawns a probe, so
// exec-to-main is counted too.
//
//   startup_compare [--runs N] [--warmup N] [--verbose]
//
// Run it on a real X server (bench/startup.sh starts one with tests/with-xserver.sh).

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts each probe as a child process, reads the one-line report it prints to a pipe, and turns
// the clock readings in it into a Sample. Warm-up rounds come first and their samples are dropped;
// the measured rounds then add one Sample to each probe. Only after the last round are the samples
// reduced to medians, printed as a table and compared. A probe that fails in any round ends the
// driver with status 1, so no table is ever built from partial data.
extern char** environ;

namespace {

// Must read the same clock as the probes do, since their readings are subtracted from this one. 5
// s and 20 ns give 5'000'000'020.
std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Exec-to-main and main-to-frame add up to start-to-frame within one sample; the medians taken
// later need not add up that way.
struct Sample {
    double execToMainMs = 0;
    double mainToFrameMs = 0;
    double startToFrameMs = 0;
    double cpuMs = 0; // user + system, up to the first frame
    double maxRssMiB = 0;
};

// Reads the integer right after the first occurrence of key, which includes its "=": from
// "main_ns=12 frame_ns=34" the key "frame_ns=" gives 34. Parsing stops at the first character that
// is no digit. A missing key, no digits or an overflow gives nullopt.
std::optional<std::int64_t> Field(std::string_view line, std::string_view key) {
    const auto at = line.find(key);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const char* first = line.data() + at + key.size();
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(first, line.data() + line.size(), value);
    if (ec != std::errc{} || ptr == first) {
        return std::nullopt;
    }
    return value;
}

// One start of a probe, up to its report; a probe that shows nothing within the limit is
// killed and counts as a failure.
std::optional<Sample> RunOnce(const std::string& program) {
    int out[2];
    if (pipe(out) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end; both original descriptors are then
    // closed, as the copy is all it needs.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    pid_t pid = 0;
    // Read as late as possible, so that setting up the pipe and the file actions is not charged to
    // the probe.
    const std::int64_t spawnNs = MonotonicNs();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read below would never see end of file once
    // the probe exits.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        // posix_spawn returns the error number itself, so that is what strerror gets, not errno.
        std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(spawned));
        return std::nullopt;
    }

    std::string text;
    // 20 seconds, counted from the spawn and not from the last output, so a probe that keeps
    // printing cannot extend it.
    const std::int64_t deadline = spawnNs + 20'000'000'000;
    for (;;) {
        // Whole milliseconds for poll; less than one left rounds down to 0 and counts as expired.
        const std::int64_t left = (deadline - MonotonicNs()) / 1'000'000;
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd fd{out[0], POLLIN, 0};
        // A timeout or an interrupted wait goes round again, where the time left is worked out
        // afresh and the deadline decides.
        if (poll(&fd, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        char buffer[512];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        // 0 is end of file: the probe has exited and its report is complete. Until then the text
        // may come in pieces, so it is gathered before parsing.
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // Reaps the child on both ways out of the loop, the killed one included, so none stays behind
    // as a zombie during later runs.
    waitpid(pid, &status, 0);

    const auto mainNs = Field(text, "main_ns=");
    const auto frameNs = Field(text, "frame_ns=");
    const auto cpuUs = Field(text, "cpu_us=");
    const auto rssKiB = Field(text, "maxrss_kb=");
    // A full report is not enough: the probe must also have exited with 0, so a killed one fails
    // here. The status printed is the raw wait status, in which exit code 1 shows as 256 on Linux.
    if (!mainNs || !frameNs || !cpuUs || !rssKiB || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s gave no first frame (status %d): %s\n", program.c_str(), status,
                     text.c_str());
        return std::nullopt;
    }
    // Nanoseconds and microseconds become milliseconds, KiB become MiB. With the spawn at
    // 1'000'000'000, main at 1'012'000'000 and the frame at 1'050'000'000, the times are 12, 38
    // and 50 ms.
    return Sample{static_cast<double>(*mainNs - spawnNs) / 1e6,
                  static_cast<double>(*frameNs - *mainNs) / 1e6,
                  static_cast<double>(*frameNs - spawnNs) / 1e6, static_cast<double>(*cpuUs) / 1e3,
                  static_cast<double>(*rssKiB) / 1024};
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 3, 1, 2, 10 gives 2.5. The values must not be empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename Member>
std::vector<double> Column(const std::vector<Sample>& samples, Member m) {
    std::vector<double> column;
    for (const Sample& s : samples) {
        column.push_back(s.*m);
    }
    return column;
}

// Summarise fills this by position, so the order of the fields must match its braces.
struct Summary {
    double execToMain, mainToFrame, startToFrame, startToFrameMin, startToFrameMax, cpu, maxRss;
};

// Needs at least one sample, for the medians and for the dereferenced minimum and maximum; main
// keeps runs at 1 or more.
Summary Summarise(const std::vector<Sample>& samples) {
    const auto frame = Column(samples, &Sample::startToFrameMs);
    return {Median(Column(samples, &Sample::execToMainMs)),
            Median(Column(samples, &Sample::mainToFrameMs)),
            Median(frame),
            *std::min_element(frame.begin(), frame.end()),
            *std::max_element(frame.begin(), frame.end()),
            Median(Column(samples, &Sample::cpuMs)),
            Median(Column(samples, &Sample::maxRssMiB))};
}

// The column widths match those of the two header lines main prints; change them together.
void PrintRow(const char* name, const Summary& s) {
    std::printf("%-14s %9.1f %11.1f %12.1f  %6.1f..%-6.1f %7.1f %9.1f\n", name, s.execToMain,
                s.mainToFrame, s.startToFrame, s.startToFrameMin, s.startToFrameMax, s.cpu,
                s.maxRss);
}

int Count(const char* text) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text, text + std::strlen(text), value);
    // The whole text must be the number: "12x" stops at the x and is refused, as are an empty
    // text, a negative number and one too large for int.
    if (ec != std::errc{} || *ptr != '\0' || value < 0) {
        std::fprintf(stderr, "not a count: %s\n", text);
        std::exit(2);
    }
    return value;
}

} // namespace

int main(int argc, char* argv[]) {
    int runs = 30;
    int warmup = 2;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            // 0 is raised to 1 so that the medians have a value; a warm-up of 0 is allowed and
            // skips those rounds.
            runs = std::max(1, Count(argv[++i]));
        } else if (arg == "--warmup" && i + 1 < argc) {
            warmup = Count(argv[++i]);
        } else if (arg == "--verbose") {
            verbose = true;
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--warmup N] [--verbose]\n", argv[0]);
            return 2;
        }
    }

    // The floor, the floor plus one caption (what showing any text at all costs: fontconfig,
    // the font database, one font), and the real window. The caption probe is optional.
    struct Probe {
        const char* name;
        std::string path;
        std::vector<Sample> samples;
    };
    // Taken from the running executable, so the probes are found whatever the current directory
    // is.
    const auto here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::vector<Probe> probes;
    for (const auto& [name, file] :
         {std::pair{"bare QWidget", "startup_bare"}, std::pair{"bare + caption", "startup_caption"},
          std::pair{"Form1", "startup_form1"}}) {
        const auto path = here / file;
        if (std::filesystem::exists(path)) {
            probes.push_back({name, path.string(), {}});
        }
    }
    // The ratios below take the first probe as the bare window and the last as Form1, so both ends
    // are checked by name; only the one between may be absent.
    if (probes.size() < 2 || probes.front().name != std::string_view("bare QWidget") ||
        probes.back().name != std::string_view("Form1")) {
        std::fprintf(stderr, "startup_bare and startup_form1 must lie beside %s\n", argv[0]);
        return 1;
    }

    // Warm runs fill the page cache and the font caches, which a user's second start finds full.
    for (int i = 0; i < warmup; ++i) {
        for (const Probe& probe : probes) {
            if (!RunOnce(probe.path)) {
                return 1;
            }
        }
    }
    for (int i = 0; i < runs; ++i) {
        // Rotate which goes first, so that none always runs right after another.
        for (std::size_t k = 0; k < probes.size(); ++k) {
            // With three probes, round 0 runs them as 0, 1, 2 and round 1 as 1, 2, 0.
            Probe& probe = probes[(k + static_cast<std::size_t>(i)) % probes.size()];
            const auto sample = RunOnce(probe.path);
            if (!sample) {
                return 1;
            }
            probe.samples.push_back(*sample);
            if (verbose) {
                std::printf("%-14s run %2d: exec->main %6.1f ms, main->frame %6.1f ms, "
                            "start->frame %6.1f ms, CPU %6.1f ms, max RSS %6.1f MiB\n",
                            probe.name, i, sample->execToMainMs, sample->mainToFrameMs,
                            sample->startToFrameMs, sample->cpuMs, sample->maxRssMiB);
            }
        }
    }

    // The probes inherit this environment, so these are the settings they ran under.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    std::printf("Start-up to the first frame, medians of %d runs each, interleaved "
                "(platform %s, DISPLAY %s)\n",
                runs, platform ? platform : "default", display ? display : "unset");
    std::printf("%-14s %9s %11s %12s  %13s %7s %9s\n", "", "exec>main", "main>frame", "start>frame",
                "(min..max)", "CPU", "max RSS");
    std::printf("%-14s %9s %11s %12s  %13s %7s %9s\n", "", "ms", "ms", "ms", "ms", "ms", "MiB");
    std::vector<Summary> summaries;
    for (const Probe& probe : probes) {
        summaries.push_back(Summarise(probe.samples));
        PrintRow(probe.name, summaries.back());
    }
    const Summary& b = summaries.front();
    const Summary& f = summaries.back();
    // The verdict uses the unrounded ratio, so 1.2503 prints as 1.250 and still says MISSED. A
    // missed target does not change the exit status.
    const double frameRatio = f.startToFrame / b.startToFrame;
    const double rssRatio = f.maxRss / b.maxRss;
    std::printf("Form1 / bare: first frame %.3f x (target <= 1.25 x: %s), "
                "peak memory %.3f x (target <= 1.15 x: %s)\n",
                frameRatio, frameRatio <= 1.25 ? "met" : "MISSED", rssRatio,
                rssRatio <= 1.15 ? "met" : "MISSED");
    // Each probe against the one before it, which shows what each step adds; without the caption
    // probe, one line remains, Form1 against the bare window.
    for (std::size_t k = 1; k < probes.size(); ++k) {
        const Summary& lower = summaries[k - 1];
        const Summary& upper = summaries[k];
        std::printf("%s - %s: first frame %+.1f ms (main->frame %+.1f ms), CPU %+.1f ms, "
                    "peak memory %+.1f MiB\n",
                    probes[k].name, probes[k - 1].name, upper.startToFrame - lower.startToFrame,
                    upper.mainToFrame - lower.mainToFrame, upper.cpu - lower.cpu,
                    upper.maxRss - lower.maxRss);
    }
    return 0;
}
