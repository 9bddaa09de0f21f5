// Makes the modes of files stop this process as they stop any other user, root included, which may otherwise read and
// search any file and folder whatever its mode.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class FileModesHold {
public:
    FileModesHold() {
        if (syscall(SYS_capget, &header, saved) != 0) return;
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
        lowered = syscall(SYS_capset, &header, reduced) == 0;
    }
    ~FileModesHold() {
        if (lowered) syscall(SYS_capset, &header, saved);
    }
    FileModesHold(const FileModesHold&) = delete;
    FileModesHold& operator=(const FileModesHold&) = delete;

    /// False where the process could not give up its powers, and a file's mode may still not stop it.
    bool holds() const { return lowered || geteuid() != 0; }

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool lowered = false;
};
