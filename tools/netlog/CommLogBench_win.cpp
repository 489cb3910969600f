// velmora_commlog_bench [lines]: the time of WriteCommLog per line under
// Windows (Wine), which opens, appends to and closes the log for every line.
// The log goes to a temporary folder standing in for the local application
// data folder, removed afterwards. Not part of the test run.
#include "observers/PlatformTestHooks.h"
#include "online/CommLog.h"
#include "platform/Platform.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency)
{
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? atoi(argv[1]) : 5000;
    if (lines <= 0) return 2;
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("velmora-commlog-bench-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    const std::string local = folder.string();
    g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = local.c_str();

    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int i = 0; i < lines; ++i)
        WriteCommLog("Pellido2", "127.0.0.1", 51066, "/?hashcd=0123456789abcdef&kind=list", i % 3 ? 0 : 12029,
                     static_cast<uint32_t>(i), "HTTP");
    QueryPerformanceCounter(&end);
    const double seconds = Seconds(start, end, frequency);
    printf("WriteCommLog: %d lines in %.3f s, %.1f us per line\n", lines, seconds, seconds * 1e6 / lines);

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
