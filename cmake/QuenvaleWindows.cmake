# SPDX-License-Identifier: MIT
# The Windows tree: every program of this build goes to one folder, beside the
# DLL (whose own differences are the core's windows variant), since Windows
# looks for a program's DLLs there.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
