# Builds the Windows installer with wixl (Debian's msitools) from quorvane.wxs and a folder of
# the files it installs, as the Windows archive holds them, stripped:
#   cmake -DWIXL=wixl -DSTAGE=FOLDER -DVERSION=X.Y.Z -DOUTPUT=FILE.msi -P msi.cmake
cmake_minimum_required(VERSION 3.25)
foreach(name WIXL STAGE VERSION OUTPUT)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "msi.cmake needs -D${name}=...")
  endif()
endforeach()

# wixl finds the files by paths relative to the folder it runs in.
get_filename_component(stage "${STAGE}" ABSOLUTE)
get_filename_component(work "${stage}" DIRECTORY)
file(RELATIVE_PATH stage_path "${work}" "${stage}")
file(RELATIVE_PATH icon_path "${work}" "${CMAKE_CURRENT_LIST_DIR}/quorvane.ico")

# The size Apps shows, in KiB, as the installed files take it.
file(GLOB_RECURSE files "${stage}/*")
set(bytes 0)
foreach(file ${files})
  file(SIZE "${file}" size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR kib "(${bytes} + 1023) / 1024")

execute_process(
  COMMAND "${WIXL}" -a x64 -D "Version=${VERSION}" -D "Stage=${stage_path}" -D "Icon=${icon_path}"
    -D "SizeKiB=${kib}" -o "${OUTPUT}" "${CMAKE_CURRENT_LIST_DIR}/quorvane.wxs"
  WORKING_DIRECTORY "${work}"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "wixl could not build ${OUTPUT}")
endif()
