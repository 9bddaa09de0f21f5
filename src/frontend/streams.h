// The front end's two text streams, which options may redirect to files.
#pragma once

#include <cstdio>

inline std::FILE* stdout_file = stdout; ///< listings
inline std::FILE* stderr_file = stderr; ///< messages for the user
