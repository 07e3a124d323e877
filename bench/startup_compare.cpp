// Runs the start-up probes (startup_bare, startup_caption, startup_form1) many times,
// interleaved, and prints medians and interquartile ranges side by side: the headline is Form1
// against the window with one caption, the bare window beside them shows what text itself costs.
// Each probe reports when its first frame went out, its CPU time and its peak memory at that
// moment; this driver reads the same monotonic clock just before it spawns a probe, so
// exec-to-main is counted too.
//
// In the same rotation it starts the program itself and, where installed, two calculators
// Debian ships, all measured alike from outside: the time until the process maps its first
// window (seen as a MapNotify on the root window) and the peak memory once that window has had
// a moment to draw (from wait4, after a kill).
//
//   startup_compare [--runs N] [--warmup N] [--no-peers] [--verbose]
//
// Run it on a real X server (bench/startup.sh starts one, with a session bus).

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if TARVOSEL_HAVE_XCB
#include <xcb/xcb.h>
#endif

extern char** environ;

namespace {

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Time the outside programs get after their window is mapped to draw it before they are killed.
constexpr std::int64_t SettleNs = 200'000'000;
constexpr std::int64_t LimitNs = 20'000'000'000;

struct Sample {
    double execToMainMs = 0;
    double startToFrameMs = 0; // the probes' own report
    double startToMapMs = 0;   // seen from outside; 0 where no X connection watches
    double cpuMs = 0;          // user + system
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

#if TARVOSEL_HAVE_XCB
// Top-level windows mapped on the screen, told apart by the process that owns them.
class MapWatch {
public:
    static std::unique_ptr<MapWatch> Open() {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return nullptr;
        }
        return std::unique_ptr<MapWatch>(new MapWatch(c));
    }
    ~MapWatch() { xcb_disconnect(c_); }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    int fd() const { return xcb_get_file_descriptor(c_); }

    // Drops what earlier runs left in the queue.
    void Drain() {
        Sync();
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            std::free(e);
        }
    }
    void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    // True once a window of pid has been mapped; mappedNs is stamped on the first one seen.
    bool Poll(pid_t pid, std::int64_t& mappedNs) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            const std::int64_t now = MonotonicNs();
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && !mappedNs) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                if (!map->override_redirect && OwnedBy(map->window, pid)) {
                    mappedNs = now;
                }
            }
            std::free(e);
        }
        return mappedNs != 0;
    }

private:
    explicit MapWatch(xcb_connection_t* c)
        : c_(c) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        auto* atom =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr);
        pidAtom_ = atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(atom);
        xcb_flush(c_);
    }

    // A window that names no process is taken as the one just started: only one runs at a time.
    bool OwnedBy(xcb_window_t window, pid_t pid) {
        auto* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        bool owned = true;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
            owned = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply)) ==
                    static_cast<std::uint32_t>(pid);
        }
        std::free(reply);
        return owned;
    }

    xcb_connection_t* c_;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
};
#else
class MapWatch {
public:
    static std::unique_ptr<MapWatch> Open() { return nullptr; }
    int fd() const { return -1; }
    void Drain() {}
    void Sync() {}
    bool Poll(pid_t, std::int64_t&) { return false; }
};
#endif

struct Program {
    const char* name;
    std::vector<std::string> argv;
    bool probe; // reports its own first frame and exits; otherwise killed after its window
    std::vector<Sample> samples;
};

double CpuMs(const rusage& usage) {
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// One start of a program up to its report (a probe) or its mapped and settled window (the
// others). Whatever shows nothing within the limit is killed and counts as a failure.
std::optional<Sample> RunOnce(const Program& program, MapWatch* watch) {
    int out[2];
    if (pipe(out) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    if (!program.probe) {
        // What they say on a first start (no configuration yet) is noise here.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (const std::string& arg : program.argv) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    if (watch) {
        watch->Drain();
    }
    pid_t pid = 0;
    const std::int64_t spawnNs = MonotonicNs();
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return std::nullopt;
    }

    std::string text;
    std::int64_t mappedNs = 0;
    std::int64_t deadline = spawnNs + LimitNs;
    bool open = true;
    for (;;) {
        const bool mapped = watch && watch->Poll(pid, mappedNs);
        if (!program.probe && mapped) {
            deadline = std::min(deadline, mappedNs + SettleNs);
        }
        const std::int64_t left = deadline - MonotonicNs();
        if (left <= 0 || (program.probe && !open)) {
            break;
        }
        pollfd fds[2] = {{open ? out[0] : -1, POLLIN, 0}, {watch ? watch->fd() : -1, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(left / 1'000'000 + 1)) <= 0 || !(fds[0].revents)) {
            continue;
        }
        char buffer[512];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            open = false;
            continue;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    kill(pid, SIGKILL); // a probe has gone already; the others have had their moment
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (watch && program.probe) {
        watch->Sync(); // the probe's map came before its frame: it is in the queue by now
        watch->Poll(pid, mappedNs);
    }

    Sample sample;
    sample.startToMapMs = mappedNs ? static_cast<double>(mappedNs - spawnNs) / 1e6 : 0;
    sample.cpuMs = CpuMs(usage);
    sample.maxRssMiB = static_cast<double>(usage.ru_maxrss) / 1024;
    if (!program.probe) {
        if (!mappedNs) {
            std::fprintf(stderr, "%s mapped no window within %lld s\n", argv[0],
                         static_cast<long long>(LimitNs / 1'000'000'000));
            return std::nullopt;
        }
        return sample;
    }
    const auto mainNs = Field(text, "main_ns=");
    const auto frameNs = Field(text, "frame_ns=");
    const auto cpuUs = Field(text, "cpu_us=");
    const auto rssKiB = Field(text, "maxrss_kb=");
    if (!mainNs || !frameNs || !cpuUs || !rssKiB || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s gave no first frame (status %d): %s\n", argv[0], status,
                     text.c_str());
        return std::nullopt;
    }
    sample.execToMainMs = static_cast<double>(*mainNs - spawnNs) / 1e6;
    sample.startToFrameMs = static_cast<double>(*frameNs - spawnNs) / 1e6;
    sample.cpuMs = static_cast<double>(*cpuUs) / 1e3;
    sample.maxRssMiB = static_cast<double>(*rssKiB) / 1024;
    return sample;
}

// Median and quartiles, interpolated between neighbours.
struct Spread {
    double low, median, high;
};

Spread Quartiles(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        const double position = q * static_cast<double>(values.size() - 1);
        const auto below = static_cast<std::size_t>(position);
        const std::size_t above = std::min(below + 1, values.size() - 1);
        return values[below] + (values[above] - values[below]) * (position - double(below));
    };
    return {at(0.25), at(0.5), at(0.75)};
}

template <typename Member> Spread Of(const std::vector<Sample>& samples, Member m) {
    std::vector<double> column;
    for (const Sample& s : samples) {
        column.push_back(s.*m);
    }
    return Quartiles(std::move(column));
}

// The ratio of medians, and the quartiles of the ratios run by run (neighbours in time share
// the machine's state, so these pairs show how steady the ratio is).
template <typename Member>
void PrintRatio(const char* what, const Program& upper, const Program& lower, Member m,
                double target) {
    std::vector<double> pairs;
    for (std::size_t i = 0; i < upper.samples.size() && i < lower.samples.size(); ++i) {
        pairs.push_back(upper.samples[i].*m / lower.samples[i].*m);
    }
    const double ratio = Of(upper.samples, m).median / Of(lower.samples, m).median;
    const Spread runs = Quartiles(std::move(pairs));
    std::printf("  %-12s %.3f x  (run by run %.3f..%.3f)", what, ratio, runs.low, runs.high);
    if (target > 0) {
        std::printf("  target <= %.2f x: %s", target, ratio <= target ? "met" : "MISSED");
    }
    std::printf("\n");
}

void PrintCell(const Spread& s, const char* unit) {
    std::printf(" %7.1f %s [%5.1f..%-5.1f]", s.median, unit, s.low, s.high);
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

bool OnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(0, colon)) / name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    int runs = 30;
    int warmup = 2;
    bool peers = true;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, Count(argv[++i]));
        } else if (arg == "--warmup" && i + 1 < argc) {
            warmup = Count(argv[++i]);
        } else if (arg == "--no-peers") {
            peers = false;
        } else if (arg == "--verbose") {
            verbose = true;
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--warmup N] [--no-peers] [--verbose]\n",
                         argv[0]);
            return 2;
        }
    }

    const auto here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::vector<Program> programs;
    for (const auto& [name, file] :
         {std::pair{"bare QWidget", "startup_bare"}, std::pair{"one caption", "startup_caption"},
          std::pair{"Form1", "startup_form1"}}) {
        const auto path = here / file;
        if (!std::filesystem::exists(path)) {
            std::fprintf(stderr, "%s must lie beside %s\n", file, argv[0]);
            return 1;
        }
        programs.push_back({name, {path.string()}, true, {}});
    }
    const std::size_t probes = programs.size();

    std::unique_ptr<MapWatch> watch = MapWatch::Open();
    if (peers && !watch) {
        std::fprintf(stderr, "no X connection to watch for windows: programs left out\n");
        peers = false;
    }
    if (peers) {
#ifdef TARVOSEL_APP
        if (std::filesystem::exists(TARVOSEL_APP)) {
            programs.push_back({"tarvosel", {TARVOSEL_APP}, false, {}});
        }
#endif
        // Where a first start would ask something or open a hint, these stay silent and show
        // their main window as on any later start.
        if (OnPath("galculator")) {
            programs.push_back({"galculator", {"galculator"}, false, {}});
        }
        if (OnPath("speedcrunch")) {
            programs.push_back({"speedcrunch", {"speedcrunch"}, false, {}});
        }
    }

    // Warm runs fill the page cache and the font caches, which a user's second start finds full.
    for (int i = 0; i < warmup; ++i) {
        for (const Program& program : programs) {
            if (!RunOnce(program, watch.get())) {
                return 1;
            }
        }
    }
    for (int i = 0; i < runs; ++i) {
        // Rotate which goes first, so that none always runs right after another.
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program& program = programs[(k + static_cast<std::size_t>(i)) % programs.size()];
            const auto sample = RunOnce(program, watch.get());
            if (!sample) {
                return 1;
            }
            program.samples.push_back(*sample);
            if (verbose) {
                std::printf("%-12s run %2d: exec->main %6.1f ms, frame %6.1f ms, mapped %6.1f ms, "
                            "CPU %6.1f ms, peak %6.1f MiB\n",
                            program.name, i, sample->execToMainMs, sample->startToFrameMs,
                            sample->startToMapMs, sample->cpuMs, sample->maxRssMiB);
            }
        }
    }

    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* a11y = std::getenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    std::printf("Start-up, %d interleaved runs each: median [interquartile range]\n"
                "(platform %s, DISPLAY %s, session bus %s, accessibility %s)\n",
                runs, platform ? platform : "default", display ? display : "unset",
                bus && *bus ? "set" : "unset", a11y && *a11y == '1' ? "on" : "off");
    std::printf("%-12s %-27s %-27s %-27s %-27s\n", "", "  first frame", "  window mapped", "  CPU",
                "  peak memory");
    for (std::size_t k = 0; k < probes; ++k) {
        const Program& p = programs[k];
        std::printf("%-12s", p.name);
        PrintCell(Of(p.samples, &Sample::startToFrameMs), "ms ");
        if (watch) {
            PrintCell(Of(p.samples, &Sample::startToMapMs), "ms ");
        } else {
            std::printf(" %-27s", "  -");
        }
        PrintCell(Of(p.samples, &Sample::cpuMs), "ms ");
        PrintCell(Of(p.samples, &Sample::maxRssMiB), "MiB");
        std::printf("\n");
    }
    const Program& bare = programs[0];
    const Program& caption = programs[1];
    const Program& form = programs[2];
    std::printf("Form1 / one caption:\n");
    PrintRatio("first frame", form, caption, &Sample::startToFrameMs, 1.15);
    PrintRatio("CPU", form, caption, &Sample::cpuMs, 0);
    PrintRatio("peak memory", form, caption, &Sample::maxRssMiB, 1.05);
    std::printf("Form1 / bare QWidget:\n");
    PrintRatio("first frame", form, bare, &Sample::startToFrameMs, 0);
    PrintRatio("peak memory", form, bare, &Sample::maxRssMiB, 0);
    for (std::size_t k = 1; k < probes; ++k) {
        const Program& upper = programs[k];
        const Program& lower = programs[k - 1];
        const auto median = [](const Program& p, auto m) { return Of(p.samples, m).median; };
        std::printf(
            "%s - %s: first frame %+.1f ms (after main %+.1f ms), CPU %+.1f ms, "
            "peak memory %+.2f MiB\n",
            upper.name, lower.name,
            median(upper, &Sample::startToFrameMs) - median(lower, &Sample::startToFrameMs),
            (median(upper, &Sample::startToFrameMs) - median(upper, &Sample::execToMainMs)) -
                (median(lower, &Sample::startToFrameMs) - median(lower, &Sample::execToMainMs)),
            median(upper, &Sample::cpuMs) - median(lower, &Sample::cpuMs),
            median(upper, &Sample::maxRssMiB) - median(lower, &Sample::maxRssMiB));
    }
    if (programs.size() > probes) {
        std::printf("Programs started as a user starts them; peak memory %lld ms after the "
                    "window is mapped:\n",
                    static_cast<long long>(SettleNs / 1'000'000));
        for (std::size_t k = probes; k < programs.size(); ++k) {
            const Program& p = programs[k];
            std::printf("%-12s %27s", p.name, "");
            PrintCell(Of(p.samples, &Sample::startToMapMs), "ms ");
            std::printf(" %27s", "");
            PrintCell(Of(p.samples, &Sample::maxRssMiB), "MiB");
            std::printf("\n");
        }
    }
    return 0;
}
