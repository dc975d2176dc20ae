// The configuration readers open their files by fixed names in the working directory: tests
// run them inside a fresh temporary directory and return to where they were afterwards.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

struct TempDir {
    std::filesystem::path previous;
    std::filesystem::path path;

    TempDir()
    {
        previous = std::filesystem::current_path();
        char name[] = "/tmp/agent_conf_XXXXXX";
        if (mkdtemp(name))
            path = name;
        std::filesystem::current_path(path);
    }
    ~TempDir()
    {
        std::filesystem::current_path(previous);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    static void write(const char *file, const std::string &content)
    {
        std::ofstream(file, std::ios::binary) << content;
    }
    static void remove(const char *file) { std::remove(file); }
    static void copy_from_source(const char *conf_file)
    {
        std::filesystem::copy_file(std::filesystem::path(SOURCE_DIR) / "conf" / conf_file, conf_file,
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

// stderr with the source line of every "Error in init(N)" replaced by "L".
inline std::string without_report_lines(std::string text)
{
    const std::string tag = "Error in init(";
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
        std::size_t digits = at + tag.size();
        std::size_t end = text.find(')', digits);
        if (end != std::string::npos)
            text.replace(digits, end - digits, "L");
    }
    return text;
}
