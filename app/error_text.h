#pragma once

#include <QString>
#include <exception>
#include <string>

namespace quorvane::app {

// The text of an error met at subject (a file or folder, in the system's bytes), naming it: the
// error's own text where it names subject already, else in the form of a file that cannot be
// opened; the error's own when subject is empty. In the system's bytes; std::bad_alloc reads as
// the system tells of no memory.
std::string failureNaming(const std::string& subject, const std::exception& error);

// What an error box tells of error, met at subject as failureNaming names it: a
// common::ConversionError's own text, which quotes a stored value or a log's number in
// Windows-1252 bytes; any other's text in the system's bytes, as it names paths. The one mapping
// of every error box; the box adds its full stop (errorBoxText).
QString errorMessage(const std::exception& error, const std::string& subject = {});

}  // namespace quorvane::app
