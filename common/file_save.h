#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Files of the program's own making (the settings file, the overview's CSV), saved in one step
// where the user asks for them. Both go through saveFile; they differ only in SaveOptions.
namespace quorvane::common {

// What one kind of saved file asks beyond the common steps.
struct SaveOptions {
    // The file replaced was hidden or a system file on Windows: the new one is made so as well,
    // as the permission bits always carry over on POSIX.
    bool keepHiddenAndSystem = false;
    // The error names the path alone ("Unable to write to <path>"), as the settings file's
    // error always has; else the system's reason follows.
    bool reasonInError = true;
};

// The file a save of path replaces. Where path is a link, its target, so that the link stays a
// link and the file it points to is replaced (through a temporary beside that file, not beside
// the link); a broken link is replaced itself. Otherwise path. A link is followed only where
// the system's rule against planted links would follow it (on POSIX: in a sticky folder that
// everyone may write to, only a link of the user's own or of the folder's owner); where it is
// not, path. Throws nothing but std::bad_alloc.
std::filesystem::path saveTargetOf(const std::filesystem::path& path);

// Puts bytes into the file at path (exactly as written: bytes on POSIX, UTF-16 on Windows; a link
// treated as saveTargetOf says) in one step: they go into a new file beside the target, every
// write and the flush to the disk checked, and that file then takes the target's place, with
// the old file's permission bits where the file system holds them. Then removes the leftovers
// of saves killed midway (removeStaleTemporaries). On POSIX the path is walked name by name and
// the folder reached held open: the new file is made there without following a link, and the
// rename replaces the entry that was checked, whatever comes to stand on the way meanwhile.
// Throws WriteError ("Unable to write to <path>. <reason>", the path in the system's bytes, the
// ANSI code page on Windows; no reason where options say so) when a step fails: a file at path
// then keeps every byte, none is made there, and the new file is removed. Refused before
// anything is written, with a reason of its own: a link the rule above does not follow ("The
// path leads through a link of another user in a folder that everyone may write to"), and a
// file the user may not write ("The file is read-only": its permissions as the system applies
// them to whoever saves, root's override included; the read-only attribute on Windows). A path
// ending in a separator names a folder ("Is a directory").
void saveFile(const std::filesystem::path& path, std::string_view bytes,
              const SaveOptions& options = {});

// The path given as the system's narrow bytes: as they stand on POSIX, in the ANSI code page on
// Windows, as the settings and the rest of the core take paths. Throws nothing but
// std::bad_alloc.
std::filesystem::path pathOfSystemBytes(const std::string& path);

// Removes, from the folder of the file at path (the system's narrow bytes), the temporaries of
// saves of that file that were killed midway: named as saveFile names them and untouched for
// longer than any save takes. Throws nothing.
void removeStaleTemporaries(const std::string& path);

}  // namespace quorvane::common
