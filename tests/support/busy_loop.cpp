// Keeps one processor busy for the seconds given (60 unless told, at most
// 900), then ends by itself: ./dev test runs the multi-process tests beside
// two of these, on the same two cores, to check them on a busy machine.
//   busy_loop [SECONDS]
#include <algorithm>
#include <chrono>
#include <cstdlib>

int main(int argc, char** argv) {
    const long asked = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 60;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::clamp(asked, 1L, 900L));
    volatile unsigned long spin = 0;
    while (std::chrono::steady_clock::now() < end)
        for (int i = 0; i < 1'000'000; ++i) spin = spin + 1;
    return 0;
}
