# Checks quorvane.exe as objdump -p shows it: a program of the GUI subsystem (no console window)
# that imports no DLL outside Windows itself, so it runs with nothing beside it.
# cmake -DPROGRAM=quorvane.exe -DOBJDUMP=objdump -P windows_program.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed")
endif()

if(NOT dump MATCHES "Subsystem[ \t]+00000002[ \t]+\\(Windows GUI\\)")
  message(FATAL_ERROR "${PROGRAM} is not a program of the Windows GUI subsystem")
endif()

# The DLLs of Windows the program and its static Qt call (QtNetwork the ones from bcrypt to
# winhttp); each is there on Windows 10 and later.
set(windows_dlls advapi32 authz comdlg32 d3d11 d3d9 dwmapi dwrite dxgi gdi32 imm32 kernel32
  msvcrt netapi32 ole32 oleaut32 setupapi shcore shell32 shlwapi user32 userenv uxtheme version
  winmm ws2_32 wtsapi32 bcrypt crypt32 iphlpapi secur32 winhttp)
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
if(NOT imports)
  message(FATAL_ERROR "objdump lists no DLL that ${PROGRAM} imports")
endif()
set(foreign)
foreach(line ${imports})
  string(REGEX REPLACE "^DLL Name: (.+)\\.[dD][lL][lL]$" "\\1" name "${line}")
  string(TOLOWER "${name}" name)
  # API sets ("api-ms-win-core-...") are names Windows itself resolves.
  if(NOT name MATCHES "^api-ms-win-" AND NOT name IN_LIST windows_dlls)
    list(APPEND foreign "${name}.dll")
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "${PROGRAM} imports DLLs that are not part of Windows: ${foreign}")
endif()
