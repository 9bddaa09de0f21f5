// Everything that is known about a list of systems, for other programs to read.
#pragma once

#include "core/driver.h"

#include <cstdio>

/// An XML document that carries its own document type definition.
void print_kalp_xml(std::FILE* stream, DriverList systems);

/// The same in bracketed text.
void print_kalp_info(std::FILE* stream, DriverList systems);
