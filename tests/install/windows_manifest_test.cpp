// The manifest Windows reads from quorvane.exe when it starts it, as Windows itself finds and
// parses it.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using ::testing::HasSubstr;

// The text of the manifest resource Windows starts the program by; empty where there is none.
std::string manifestOf(const char* program) {
    const HMODULE module = ::LoadLibraryExA(
        program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        return {};
    }
    std::string text;
    if (const HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {
        if (const HGLOBAL loaded = ::LoadResource(module, found)) {
            text.assign(static_cast<const char*>(::LockResource(loaded)),
                        ::SizeofResource(module, found));
        }
    }
    ::FreeLibrary(module);
    return text;
}

TEST(WindowsProgram, ManifestStartsItAsTheUserAwareOfEachMonitorsDpiWithCommonControls6) {
    const std::string manifest = manifestOf(QUORVANE_EXE);
    ASSERT_FALSE(manifest.empty()) << "no manifest in " << QUORVANE_EXE;
    EXPECT_THAT(manifest,
                HasSubstr(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"));
    EXPECT_THAT(manifest, HasSubstr(R"(>PerMonitorV2</dpiAwareness>)"));
    EXPECT_THAT(manifest, HasSubstr(R"(>true/pm</dpiAware>)"));
    // Windows 10 and 11.
    EXPECT_THAT(manifest, HasSubstr(R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)"));
    EXPECT_THAT(manifest,
                HasSubstr(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"));

    // A manifest Windows cannot parse keeps the program from starting at all.
    ACTCTXA context{};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = QUORVANE_EXE;
    context.lpResourceName = MAKEINTRESOURCEA(1);
    const HANDLE activation = ::CreateActCtxA(&context);
    EXPECT_NE(activation, INVALID_HANDLE_VALUE) << "error " << ::GetLastError();
    if (activation != INVALID_HANDLE_VALUE) {
        ::ReleaseActCtx(activation);
    }
}

}  // namespace
