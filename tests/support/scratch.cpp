// Temporary folders and whole files, for tests.
#include "support/scratch.h"

#include "base/text.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder()
    : folder(fs::temp_directory_path() / "hoxel-XXXXXX"), previous_folder(fs::current_path()) {
    if (!mkdtemp(folder.data())) throw std::runtime_error("cannot create " + folder);
    if (const char* home = std::getenv("HOME")) previous_home = home;
    // The C library keeps every value that setenv is given until the program ends; one that it is lent instead goes
    // with this folder, and the fuzz targets, which make a folder for each input, then see no memory kept.
    home_variable = "HOME=" + folder;
    putenv(home_variable.data());
    fs::current_path(folder);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    setenv("HOME", previous_home.c_str(), 1);
    fs::current_path(previous_folder, ignored);
    fs::remove_all(folder, ignored);
}

void write_file(const std::string& path, std::string_view text) {
    fs::create_directories(fs::absolute(path).parent_path());
    if (!(std::ofstream(path, std::ios::binary) << text)) throw std::runtime_error("cannot write " + path);
}

void write_file(const std::string& path, std::span<const u8> bytes) { write_file(path, as_text(bytes)); }

std::string read_text_file(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

std::vector<u8> read_file(const std::string& path) {
    const std::string text = read_text_file(path);
    return {text.begin(), text.end()};
}

bool file_exists(const std::string& path) { return fs::exists(path); }

ShellResult shell(const std::string& command) {
    std::FILE* pipe = popen(("(" + command + ") 2>&1").c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string output;
    for (int character; (character = std::fgetc(pipe)) != EOF;) output += static_cast<char>(character);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string shell_word(std::string_view text) {
    std::string word = "'";
    for (const char character : text) {
        if (character == '\'')
            word += "'\\''"; // ends the quotes, adds the quote itself, and quotes again
        else
            word += character;
    }
    return word + "'";
}

std::vector<u8> random_bytes(std::size_t count, u32 seed) {
    std::mt19937 random(seed);
    std::vector<u8> bytes(count);
    for (u8& byte : bytes) byte = random();
    return bytes;
}
