// Files that variables of the environment name for the libraries under the program to read.
#pragma once

namespace platform {

/// Removes each variable naming a file that the C library, the X libraries or fontconfig would
/// open and read, when that file exists and is not a regular file: a FIFO would stop them for
/// ever, a device like /dev/zero never ends, and /dev/stdin would take standard input away
/// from the report. TZ, XAUTHORITY, ICEAUTHORITY, XCOMPOSEFILE, XENVIRONMENT; and
/// FONTCONFIG_FILE, FONTCONFIG_PATH and FONTCONFIG_SYSROOT together, by the file they choose.
/// Values that name no file stay, as do empty ones. Call before anything reads the clock.
void DropVariablesNamingOddFiles();

}  // namespace platform
