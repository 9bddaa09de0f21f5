// Preloaded into a program, makes the file system seem one that keeps a single name of a file: a rename that must
// replace nothing is not supported, and a file is given no second name. Where TAKE_NAME_FIRST is set, the first name
// that a second name is asked for is first taken by a symbolic link to that path, as another program might take it.
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

int refuse_second_name(const char* name) {
    static bool taken = false;
    if (const char* target = std::getenv("TAKE_NAME_FIRST"); target && !taken) {
        taken = true;
        symlink(target, name);
    }
    errno = EPERM;
    return -1;
}

} // namespace

extern "C" {

int renameat2(int, const char*, int, const char*, unsigned) noexcept {
    errno = EINVAL;
    return -1;
}

int link(const char*, const char* name) noexcept { return refuse_second_name(name); }

int linkat(int, const char*, int, const char*, int) noexcept {
    errno = EPERM;
    return -1;
}
}
