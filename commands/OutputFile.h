// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace tsc {

// Every file a program of this suite writes (tables, components, pictures,
// saved results) goes through here, so that a failed write never costs the
// user the file that was there before.
//
// A regular file, or a name not yet taken, is written whole into a
// temporary file in the same folder, flushed to the disk and renamed over
// the old one only then; the old file's permissions are kept, and through a
// symbolic link the file it names is replaced, the link kept.  A pipe or a
// character device (a FIFO, /dev/null, a terminal) is written into as it is,
// never replaced.  A folder, a block device or a socket is refused.
//
// Returns an empty text, or why not in the system's words of the call that
// failed ("No space left on device", "File too large", "Permission
// denied"), or "not a regular file" for what is refused.
std::string WriteFileWhole(const std::string& path, std::string_view bytes);

} // namespace tsc
