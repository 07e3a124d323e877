// Runs the two start-up probes (startup_form1, startup_bare) many times, interleaved, and
// prints the medians side by side with their ratios. Each probe reports when its first frame
// went out and its peak memory at that moment; this driver reads the same monotonic clock
// just before it spawns a probe, so exec-to-main is counted too.
//
//   startup_compare [--runs N] [--warmup N] [--verbose]
//
// Run it on a real X server (bench/startup.sh starts one with xvfb-run).

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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

extern char** environ;

namespace {

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

struct Sample {
    double execToMainMs = 0;
    double mainToFrameMs = 0;
    double startToFrameMs = 0;
    double maxRssMiB = 0;
};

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
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    pid_t pid = 0;
    const std::int64_t spawnNs = MonotonicNs();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(spawned));
        return std::nullopt;
    }

    std::string text;
    const std::int64_t deadline = spawnNs + 20'000'000'000;
    for (;;) {
        const std::int64_t left = (deadline - MonotonicNs()) / 1'000'000;
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd fd{out[0], POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        char buffer[512];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    const auto mainNs = Field(text, "main_ns=");
    const auto frameNs = Field(text, "frame_ns=");
    const auto rssKiB = Field(text, "maxrss_kb=");
    if (!mainNs || !frameNs || !rssKiB || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s gave no first frame (status %d): %s\n", program.c_str(), status,
                     text.c_str());
        return std::nullopt;
    }
    return Sample{
        static_cast<double>(*mainNs - spawnNs) / 1e6, static_cast<double>(*frameNs - *mainNs) / 1e6,
        static_cast<double>(*frameNs - spawnNs) / 1e6, static_cast<double>(*rssKiB) / 1024};
}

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

struct Summary {
    double execToMain, mainToFrame, startToFrame, startToFrameMin, startToFrameMax, maxRss;
};

Summary Summarise(const std::vector<Sample>& samples) {
    const auto frame = Column(samples, &Sample::startToFrameMs);
    return {Median(Column(samples, &Sample::execToMainMs)),
            Median(Column(samples, &Sample::mainToFrameMs)),
            Median(frame),
            *std::min_element(frame.begin(), frame.end()),
            *std::max_element(frame.begin(), frame.end()),
            Median(Column(samples, &Sample::maxRssMiB))};
}

void PrintRow(const char* name, const Summary& s) {
    std::printf("%-14s %9.1f %11.1f %12.1f  %6.1f..%-6.1f %9.1f\n", name, s.execToMain,
                s.mainToFrame, s.startToFrame, s.startToFrameMin, s.startToFrameMax, s.maxRss);
}

int Count(const char* text) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text, text + std::strlen(text), value);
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

    const auto here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string form1 = (here / "startup_form1").string();
    const std::string bare = (here / "startup_bare").string();

    // Warm runs fill the page cache and the font caches, which a user's second start finds full.
    for (int i = 0; i < warmup; ++i) {
        if (!RunOnce(form1) || !RunOnce(bare)) {
            return 1;
        }
    }
    std::vector<Sample> formSamples, bareSamples;
    for (int i = 0; i < runs; ++i) {
        // Alternate which goes first, so neither always runs right after the other.
        const bool formFirst = i % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool isForm = (k == 0) == formFirst;
            const auto sample = RunOnce(isForm ? form1 : bare);
            if (!sample) {
                return 1;
            }
            (isForm ? formSamples : bareSamples).push_back(*sample);
            if (verbose) {
                std::printf("%-6s run %2d: exec->main %6.1f ms, main->frame %6.1f ms, "
                            "start->frame %6.1f ms, max RSS %6.1f MiB\n",
                            isForm ? "Form1" : "bare", i, sample->execToMainMs,
                            sample->mainToFrameMs, sample->startToFrameMs, sample->maxRssMiB);
            }
        }
    }

    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    std::printf("Start-up to the first frame, medians of %d runs each, interleaved "
                "(platform %s, DISPLAY %s)\n",
                runs, platform ? platform : "default", display ? display : "unset");
    std::printf("%-14s %9s %11s %12s  %13s %9s\n", "", "exec>main", "main>frame", "start>frame",
                "(min..max)", "max RSS");
    std::printf("%-14s %9s %11s %12s  %13s %9s\n", "", "ms", "ms", "ms", "ms", "MiB");
    const Summary b = Summarise(bareSamples);
    const Summary f = Summarise(formSamples);
    PrintRow("bare QWidget", b);
    PrintRow("Form1", f);
    const double frameRatio = f.startToFrame / b.startToFrame;
    const double rssRatio = f.maxRss / b.maxRss;
    std::printf("Form1 / bare: first frame %.3f x (target <= 1.25 x: %s), "
                "peak memory %.3f x (target <= 1.15 x: %s)\n",
                frameRatio, frameRatio <= 1.25 ? "met" : "MISSED", rssRatio,
                rssRatio <= 1.15 ? "met" : "MISSED");
    std::printf("Form1 - bare: first frame %+.1f ms (main->frame %+.1f ms), "
                "peak memory %+.1f MiB\n",
                f.startToFrame - b.startToFrame, f.mainToFrame - b.mainToFrame,
                f.maxRss - b.maxRss);
    return 0;
}
