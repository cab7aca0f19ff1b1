#pragma once

// The comparison the benchmarks measure against: one ffmpeg process doing the same per-frame
// work, with its own processor time taken from the kernel.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <fstream>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace bench {

struct Usage {
    double cpuMs = -1; // user + system time of the process, -1 when it failed
    double wallMs = -1;
};

// Runs ffmpeg over `frames` readings of the bitmap: scaled to 640 x 480 nearest-neighbour, the
// given drawtext filters, one thread, MJPEG at the given -q:v.
inline Usage RunFfmpeg(const std::string& bitmap, const std::string& output, int frames,
                       int quality, const std::string& filters) {
    std::vector<std::string> args{"ffmpeg",
                                  "-hide_banner",
                                  "-loglevel",
                                  "error",
                                  "-nostdin",
                                  "-filter_threads",
                                  "1",
                                  "-threads",
                                  "1",
                                  "-loop",
                                  "1",
                                  "-i",
                                  bitmap,
                                  "-frames:v",
                                  std::to_string(frames),
                                  "-vf",
                                  filters,
                                  "-threads",
                                  "1",
                                  "-c:v",
                                  "mjpeg",
                                  "-q:v",
                                  std::to_string(quality),
                                  "-pix_fmt",
                                  "yuvj420p",
                                  "-f",
                                  "image2",
                                  "-update",
                                  "1",
                                  "-y",
                                  output};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    Usage usage;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start ffmpeg\n");
        return usage;
    }
    int status = 0;
    rusage used{};
    if (wait4(pid, &status, 0, &used) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return usage;
    }
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    usage.cpuMs = ms(used.ru_utime) + ms(used.ru_stime);
    usage.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return usage;
}

inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline long long FileSize(const std::string& path) {
    return std::ifstream(path, std::ios::ate | std::ios::binary).tellg();
}

struct FfmpegQuality {
    int quality = -1; // -1 when ffmpeg failed
    long long bytes = 0;
};

// The -q:v (2..8) whose picture comes closest in size to ours (ourBytes).
inline FfmpegQuality MatchQuality(const std::string& bitmap, const std::string& output,
                                  const std::string& filters, long long ourBytes) {
    FfmpegQuality best;
    long long bestGap = -1;
    for (int q = 2; q <= 8; ++q) {
        if (RunFfmpeg(bitmap, output, 1, q, filters).cpuMs < 0)
            return {};
        const long long gap = std::llabs(FileSize(output) - ourBytes);
        if (bestGap < 0 || gap < bestGap) {
            bestGap = gap;
            best = {q, FileSize(output)};
        }
    }
    return best;
}

// ffmpeg's steady-state time per frame: the difference of a short and a long run removes its
// start-up; the median of three such pairs. cpuMs is -1 when ffmpeg failed.
inline Usage FfmpegPerFrame(const std::string& bitmap, const std::string& output, int quality,
                            const std::string& filters, int rounds) {
    constexpr int kShortRun = 20;
    std::vector<double> cpu, wall;
    for (int i = 0; i < 3; ++i) {
        const Usage a = RunFfmpeg(bitmap, output, kShortRun, quality, filters);
        const Usage b = RunFfmpeg(bitmap, output, kShortRun + rounds, quality, filters);
        if (a.cpuMs < 0 || b.cpuMs < 0)
            return {};
        cpu.push_back((b.cpuMs - a.cpuMs) / rounds);
        wall.push_back((b.wallMs - a.wallMs) / rounds);
    }
    return {Median(cpu), Median(wall)};
}

} // namespace bench
