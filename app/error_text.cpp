/*
 * Turns a caught exception into text that names the file or folder concerned, then decodes it for
 * an error box.
 */
#include "app/error_text.h"

#include "app/text_codec.h"
#include "common/error.h"
#include "common/integer.h"

namespace quorvane::app {

std::string failureNaming(const std::string& subject, const std::exception& error) {
    const std::string reason = common::reasonOf(error);
    if (subject.empty() || reason.find(subject) != std::string::npos) {
        return reason;
    }
    return common::FileOpenError(subject, reason).what();
}

QString errorMessage(const std::exception& error, const std::string& subject) {
    // Tested first because its bytes are Windows-1252, not the system's; subject is left out here.
    if (const auto* conversion = dynamic_cast<const common::ConversionError*>(&error)) {
        return fromWin1252(conversion->what());
    }
    return fileNameText(failureNaming(subject, error));
}

}  // namespace quorvane::app
