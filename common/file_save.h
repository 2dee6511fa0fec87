#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Files of the program's own making, saved where the user asks for them.
namespace quorvane::common {

// Puts bytes into the file at path (exactly as written, in the system's own form: bytes on POSIX,
// UTF-16 on Windows; a link to a file is followed) in one step: they go into a new file beside
// it, every write and the flush to the disk checked, and that file then takes path's place.
// Throws WriteError ("Unable to write to <path>. <system reason>", the path in the system's
// bytes, the ANSI code page on Windows) when a step fails: a file at path then keeps every byte,
// none is made there, and the new file is removed.
void saveFile(const std::filesystem::path& path, std::string_view bytes);

// The names of the entries in folder as the system gives them, without "." and "..", in the
// system's order; empty when folder cannot be read. Throws nothing but std::bad_alloc.
std::vector<std::string> folderEntryNames(const std::string& folder);

}  // namespace quorvane::common
